/*
 * Tests the Input class and the free functions beside it, which read a keyword data file. They
 * cover forming the data file name from the command line, splitting a line into tokens, and
 * collecting every line whose first token is a keyword, along with its line number. They also
 * cover skipping a byte-order mark, hinting at misspelt keywords by a case-blind edit distance,
 * parsing finite numbers, and recognising three kinds of line end. Fatal paths run in a child
 * through runInChild, so the exit status, the streams and log.log can all be checked after the
 * child ends.
 */
#include "foundation/input.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/test_support.h"

using testsupport::readFile;
using testsupport::runInChild;
using testsupport::ScopedTempDir;
using testsupport::writeFile;

namespace {

using Lines = std::vector<std::vector<std::string>>;
using Tokens = std::vector<std::string>;

// argv starts with the program name, so args fill argv[1] onward and argc counts that name too;
// for example {"-file", "run1"} gives argc 3. The c_str pointers stay valid because args outlives
// the call.
std::string FileNameOf(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"kalinor"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  const int argc = static_cast<int>(argv.size());
  Input input;
  return input.FileName(argc, argv.data());
}

// Runs body in a child and checks that it ends with the given fatal message
// on standard error and in the log, and nothing on standard output.
void ExpectFatal(const std::function<void()>& body, const std::string& message) {
  // Streams::Apart keeps standard output and standard error separate, so the fatal line can be
  // required on standard error alone. log.log is read from the caller's current directory, so
  // every caller opens a ScopedTempDir first.
  auto result = runInChild(body, testsupport::Streams::Apart);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError, "FATAL ERROR: " + message + "\n");
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(readFile("log.log"), "FATAL ERROR: " + message + "\n");
}

}  // namespace

// The path is joined to the name with no separator added: "/a/b" plus "run1" gives "/a/brun1". The
// default name is "data", a later -file replaces an earlier one, unknown words are skipped and
// option names match case-sensitively.
TEST(InputFileName, FormsPrefixAndNameFromTheArguments) {
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{}, "data"},
      {{"-path", "/a/b/", "-file", "run1"}, "/a/b/run1"},
      {{"-path", "/a/b", "-file", "run1"}, "/a/brun1"},
      {{"-path", "dir/"}, "dir/data"},
      {{"-file", "run1", "-file", "run2"}, "run2"},
      {{"extra", "-file", "run1", "-verbose"}, "run1"},
      // The value after an option is examined too, so it may act as an option.
      {{"-file", "-path", "x"}, "x-path"},
      {{"-File", "run1"}, "data"},
  };
  for (const Case& c : cases) {
    std::string joined;
    // The joined arguments serve only to tell a failing case apart in its message.
    for (const std::string& arg : c.args) joined += arg + " ";
    EXPECT_EQ(FileNameOf(c.args), c.expected) << "arguments: " << joined;
  }
}

TEST(InputFileName, OptionWithoutValueIsFatal) {
  // The message names the option whose value is missing: the last one.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-file"}, "-file"},
      {{"-path"}, "-path"},
      {{"-file", "run1", "-path"}, "-path"},
      {{"-path", "-file"}, "-file"}};
  for (const auto& c : cases) {
    // A fresh directory per case keeps log.log holding this case's fatal line alone, which
    // ExpectFatal compares exactly.
    ScopedTempDir dir;
    ExpectFatal([&] { FileNameOf(c.first); },
                "Kalinor have been launch with an incorrect number of arguments: " + c.second +
                    " lacks its value");
  }
}

// The separators are space, tab, CR, backspace and LF. A run of them yields no empty token, and
// other punctuation such as ';' and ',' stays inside a token.
TEST(InputParse, SplitsAtTheFiveSeparators) {
  struct Case {
    std::string line;
    Tokens expected;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {" \t\r\b\n ", {}},
      {"single", {"single"}},
      {"  reduceDT   0.5\t\t0.7  ", {"reduceDT", "0.5", "0.7"}},
      {"reduceDT 0.5\r", {"reduceDT", "0.5"}},
      {"a\bb\nc", {"a", "b", "c"}},
      {"\tkey;1,2 remark", {"key;1,2", "remark"}},
  };
  Input input;
  // tokens starts non-empty and is reused across cases, so each case expecting only its own tokens
  // shows that Parse replaces the vector rather than appending to it.
  Tokens tokens{"left", "over"};
  for (const Case& c : cases) {
    input.Parse(c.line, tokens);
    EXPECT_EQ(tokens, c.expected) << "line: '" << c.line << "'";
  }
}

// Only the first token is compared, exactly and with case: "reduceDTx", "ReduceDT" and the '#'
// line are skipped. Leading blanks and a CRLF end do not prevent a match, and a last line without
// LF is still read.
TEST(InputLines, ReturnsEveryMatchingLineInFileOrder) {
  ScopedTempDir dir;
  writeFile("run.dat",
            "matrix Al 4.04e-10\n"
            "  reduceDT 0.5   first\n"
            "\n"
            " \t \r\n"
            "reduceDTx 0.1\n"
            "ReduceDT 0.2\n"
            "# reduceDT 0.3\n"
            "reduceDT\t0.6\r\n"
            "reduceDT 0.7");  // last line without a line feed
  Input input;
  // The stale entry checks that lines is cleared before it is filled.
  Lines lines{{"stale"}};
  input.LinesStartingWithKeyword("run.dat", "reduceDT", lines, false);
  const Lines expected = {{"reduceDT", "0.5", "first"}, {"reduceDT", "0.6"}, {"reduceDT", "0.7"}};
  EXPECT_EQ(lines, expected);

  input.LinesStartingWithKeyword("run.dat", "matrix", lines, false);
  EXPECT_EQ(lines, (Lines{{"matrix", "Al", "4.04e-10"}}));

  // The file is read again on every request, so a change is seen at once.
  writeFile("run.dat", "matrix Fe\n");
  // The rewrite falls between two calls on the same Input object.
  input.LinesStartingWithKeyword("run.dat", "matrix", lines, false);
  EXPECT_EQ(lines, (Lines{{"matrix", "Fe"}}));
}

// Messages name a line by the number that the warning of a misspelt
// keyword gives it: blank and comment lines count, every line end counts
// once, a byte-order mark does not.
TEST(InputLines, NumbersTheLinesKeptAsTheMisspeltKeywordWarningDoes) {
  ScopedTempDir dir;
  writeFile("run.dat",
            "\xEF\xBB\xBF# comment\r\n"  // 1
            "\r\n"                         // 2
            "reduceDT 0.5\r"               // 3, old Mac line end
            "matrix Al\n"                  // 4
            "  reduceDT\t0.6\n"            // 5
            "reducDT 0.1\n"                // 6, misspelt
            "\n"                           // 7
            "reduceDT 0.7");               // 8, without a line feed
  Input input;
  Lines lines;
  // numbers starts as {99} to show it is cleared; afterwards it runs parallel to lines, one number
  // per kept line.
  std::vector<std::size_t> numbers{99};
  input.LinesStartingWithKeyword("run.dat", "reduceDT", lines, numbers, false);
  EXPECT_EQ(lines, (Lines{{"reduceDT", "0.5"}, {"reduceDT", "0.6"}, {"reduceDT", "0.7"}}));
  EXPECT_EQ(numbers, (std::vector<std::size_t>{3, 5, 8}));
  // The same file is checked for typos so both numberings can be compared: the misspelt line comes
  // out as 6 in both.
  std::vector<KeywordTypo> const typos = input.KeywordTypos("run.dat", {"reduceDT", "matrix"});
  ASSERT_EQ(typos.size(), 1u);
  EXPECT_EQ(typos[0].line, 6u);

  // With the optional flag set, an absent keyword empties numbers instead of ending the run.
  input.LinesStartingWithKeyword("run.dat", "nodes", lines, numbers, true);
  EXPECT_TRUE(numbers.empty());
}

TEST(InputLines, AbsentOptionalKeywordGivesNoLine) {
  ScopedTempDir dir;
  writeFile("run.dat", "matrix Al\n");
  Input input;
  Lines lines{{"stale"}};
  input.LinesStartingWithKeyword("run.dat", "nodes", lines, true);
  EXPECT_TRUE(lines.empty());
}

// The first case shows that "node" does not count as "nodes", so the required keyword is missing.
TEST(InputLines, FatalErrors) {
  {
    ScopedTempDir dir;
    writeFile("run.dat", "matrix Al\nnode 1\n");
    ExpectFatal(
        [] {
          Input input;
          Lines lines;
          input.LinesStartingWithKeyword("run.dat", "nodes", lines, false);
        },
        "keyword nodes not found in datafile.");
  }
  {
    ScopedTempDir dir;
    ExpectFatal(
        [] {
          Input input;
          Lines lines;
          // The optional flag excuses a missing keyword but not a missing file.
          input.LinesStartingWithKeyword("missing.dat", "nodes", lines, true);
        },
        "File missing.dat not found");
  }
  {
    // A directory opens as a stream on Linux but is no data file.
    ScopedTempDir dir;
    ASSERT_EQ(mkdir("folder", 0755), 0);
    ExpectFatal(
        [] {
          Input input;
          Lines lines;
          input.LinesStartingWithKeyword("folder", "nodes", lines, true);
        },
        "File folder not found; it is a directory, not a data file");
  }
}

TEST(InputLines, AByteOrderMarkAtTheStartOfTheFileIsSkipped) {
  ScopedTempDir dir;
  writeFile("run.dat", "\xEF\xBB\xBFmatrix Al\n\xEF\xBB\xBFmatrix Fe\n");
  Input input;
  Lines lines;
  input.LinesStartingWithKeyword("run.dat", "matrix", lines, false);
  // Only a mark at the start of the file is one; later it is text.
  EXPECT_EQ(lines, (Lines{{"matrix", "Al"}}));
}

// Only the exact three-byte mark at the very start is consumed. Two of its bytes, or all three in
// another order, are left in the stream.
TEST(InputByteOrderMark, SkipsExactlyTheThreeBytesOfAMarkAtTheStart) {
  const std::pair<std::string, std::string> cases[] = {
      {"\xEF\xBB\xBFnodes 1", "nodes 1"},
      {"\xEF\xBB\xBF", ""},
      {"nodes 1", "nodes 1"},
      {"", ""},
      {"\xEF\xBB", "\xEF\xBB"},             // too short to be a mark
      {"\xEF\xBBnodes", "\xEF\xBBnodes"},   // not a mark
      {"\xBB\xBF\xEFnodes", "\xBB\xBF\xEFnodes"},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.first);
    SkipByteOrderMark(in);
    // Collects what remains in the stream after the skip.
    const std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(rest, c.second) << c.first;
  }
}

TEST(InputKeywordTypos, NearWordsOfLongKeywordsOnly) {
  ScopedTempDir dir;
  writeFile("run.dat",
            "outputPrecision 6\n"          // 1: a keyword
            "outputPrecison 6\n"           // 2: one deletion
            "\n"
            "  OUTPUTprecision 6\n"        // 4: letter case only
            "outptPrecisoin 6\n"           // 5: three edits: silent
            "#outputPrecision 6\n"         // comment marks: silent
            "%outputPrecision\n"
            "//outputPrecision\n"
            "Note: on the node\n"          // near node, nodes: too short to hint
            "nodse 3\n"
            "matrixx Al\n"                 // 11: six letters are enough
            "plot_thermos 0 1 all\n"       // 12
            "savedistributions d 5\n"      // 13
            "mDissolutionLimit 1\n"        // 14: two from both: the first listed
            "moxDissolutionLimit 1\n");    // 15: the nearest, wherever listed
  const std::vector<std::string> keywords = {
      "outputPrecision",  "node",   "nodes", "matrix", "plot_thermo", "plot_final", "savedistribution",
      "minDissolutionLimit", "maxDissolutionLimit"};
  Input input;
  const std::vector<KeywordTypo> typos = input.KeywordTypos("run.dat", keywords);
  const std::vector<std::tuple<std::size_t, std::string, std::string>> expected = {
      {2, "outputPrecison", "outputPrecision"}, {4, "OUTPUTprecision", "outputPrecision"},
      {11, "matrixx", "matrix"},                {12, "plot_thermos", "plot_thermo"},
      {13, "savedistributions", "savedistribution"}, {14, "mDissolutionLimit", "minDissolutionLimit"},
      {15, "moxDissolutionLimit", "maxDissolutionLimit"}};
  ASSERT_EQ(typos.size(), expected.size());
  for (std::size_t i = 0; i < typos.size(); ++i) {
    EXPECT_EQ(typos[i].line, std::get<0>(expected[i]));
    EXPECT_EQ(typos[i].word, std::get<1>(expected[i]));
    EXPECT_EQ(typos[i].keyword, std::get<2>(expected[i]));
  }
}

// Each insertion, deletion or substitution costs one. A swap of two letters costs two
// (reduceDT/reduceTD), and letter case costs nothing. kitten to sitting: k to s, e to i, then
// insert g, giving 3. Both argument orders are checked to require symmetry.
TEST(InputKeywordTypos, EditDistanceCountsInsertionsDeletionsAndSubstitutions) {
  struct Case {
    std::string a;
    std::string b;
    std::size_t distance;
  };
  const Case cases[] = {
      {"", "", 0},         {"", "node", 4},       {"node", "NODE", 0},     {"kitten", "sitting", 3},
      {"nodes", "node", 1}, {"ndoe", "node", 2},  {"flaw", "lawn", 2},     {"reduceDT", "reduceTD", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EditDistanceIgnoringCase(c.a, c.b), c.distance) << c.a << " / " << c.b;
    EXPECT_EQ(EditDistanceIgnoringCase(c.b, c.a), c.distance) << c.b << " / " << c.a;
  }
}

// A token is accepted only if all of it parses to a finite double. Trailing text ("12abc", "5 "),
// a decimal comma, nan, inf and overflow (1e400) are refused, while hexadecimal "0x10" reads as
// 16.
TEST(InputNumbers, WholeFiniteTokensOnly) {
  struct Case {
    std::string token;
    bool accepted;
    double value;
  };
  const Case cases[] = {
      {"623", true, 623},      {"-1.5e-3", true, -1.5e-3}, {"0x10", true, 16},
      {"1e308", true, 1e308},  {"12abc", false, 0},        {"1,6484e-29", false, 0},
      {"", false, 0},          {"K", false, 0},            {"nan", false, 0},
      {"-inf", false, 0},      {"1e400", false, 0},        {"5 ", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    // The value -7 shows that a refused token leaves the output unchanged.
    double value = -7.0;
    EXPECT_EQ(ReadFiniteNumber(c.token, value), c.accepted);
    EXPECT_EQ(value, c.accepted ? c.value : -7.0);  // untouched when refused
  }
  // A whole value written with an exponent counts as an integer. An index past the last token
  // reads as 0 instead of failing.
  EXPECT_EQ(IntegerOf("nodes", "1e2"), 100.0);
  EXPECT_EQ(TokenNumber({"matrix", "Al"}, 3), 0.0);  // a missing token reads 0
}

TEST(InputNumbers, RefusalsNameTheKeywordTheTokenAndItsLine) {
  // Each refusal names the keyword, the token and the reason. When a line number is passed, "
  // (Line N: 'token')" is appended.
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[] { NumberOf("matrix", "12abc"); }, "Incorrect value for matrix: '12abc' is not a number"},
      {[] { NumberOf("increaseDT", "inf"); }, "Incorrect value for increaseDT: 'inf' is not a finite number"},
      {[] { IntegerOf("nodes", "1.5"); }, "Incorrect value for nodes: '1.5' is not an integer"},
      {[] { TokenNumber({"element", "Sc", "0.2x"}, 2); }, "Incorrect value for element: '0.2x' is not a number"},
      // With the data-file line of the token, the line is named as every
      // refused value of a data-file line names it.
      {[] { NumberOf("matrix", "1,6484e-29", 18); },
       "Incorrect value for matrix: '1,6484e-29' is not a number (Line 18: '1,6484e-29')"},
      {[] { NumberOf("increaseDT", "nan", 7); },
       "Incorrect value for increaseDT: 'nan' is not a finite number (Line 7: 'nan')"},
      {[] { IntegerOf("nodes", "1.5", 40); }, "Incorrect value for nodes: '1.5' is not an integer (Line 40: '1.5')"},
      {[] { TokenNumber({"temperatureProfile", "0", "623K"}, 2, 35); },
       "Incorrect value for temperatureProfile: '623K' is not a number (Line 35: '623K')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    ScopedTempDir dir;
    // Without Apart the child's streams arrive merged as console, so the fatal line must be the
    // whole output.
    const auto result = runInChild(c.first);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.console, "FATAL ERROR: " + c.second + "\n");
    EXPECT_EQ(readFile("log.log"), "FATAL ERROR: " + c.second + "\n");
  }
}

// LF, CRLF and a lone CR each end one line. "a\r\n\nb\n\r" gives "a", an empty line, "b", then an
// empty line from the final lone CR. A closing line end adds no further line, and empty input
// gives none.
TEST(InputTextLine, LineEndsAreLfCrLfOrALoneCr) {
  struct Case {
    std::string text;
    Tokens lines;
  };
  const std::vector<Case> cases = {
      {"a b\nc\n", {"a b", "c"}},
      {"a b\r\nc\r\n", {"a b", "c"}},
      {"a b\rc\r", {"a b", "c"}},
      {"a\r\rb", {"a", "", "b"}},        // a CR alone each time: an empty line between
      {"a\r\n\nb\n\r", {"a", "", "b", ""}},
      {"last line without end", {"last line without end"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    Tokens lines;
    std::string line;
    while (GetTextLine(in, line)) lines.push_back(line);
    EXPECT_EQ(lines, c.lines) << c.text;
  }
}
