// Mutated data files against the program's contract: whatever the data file
// holds, a run ends with exit status 0, "computation.end" and only finite
// numbers in its result tables, or with exit status 1 and a "FATAL ERROR:"
// line; never with a signal, a sanitizer report, another status or a hang.
// A run still advancing its simulated time at the timeout only crawls: it
// is counted and shown, not failed.
//
// A fixed seed makes the cases the same at every run. KALINOR_FUZZ_CASES
// and KALINOR_FUZZ_SEED in the environment run a longer or another campaign;
// KALINOR_FUZZ_KEEP names a folder that receives the failing data files,
// KALINOR_FUZZ_TIMEOUT sets the seconds a run may take.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_run.h"
#include "e2e/finite_results.h"
#include "support/test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

// A run of a base file takes well under a second even with the sanitizers;
// only a hang or a crawling time step comes near this.
long const kTimeoutSeconds = 30;

// Under the sanitizers each run costs a few tenths of a second of start-up
// and leak check alone, so that build runs the first third of the cases.
std::size_t const kCases = testsupport::kSanitized ? 200 : 600;

std::string WithoutComments(std::string const& text) {
  std::string kept;
  for (std::string const& line : e2e::splitLines(text)) {
    if (!line.empty() && line[0] != '#') kept += line + "\n";
  }
  return kept;
}

std::string WithProfile(std::string const& text, std::string const& profile) {
  std::string result;
  for (std::string const& line : e2e::splitLines(text)) {
    result += (line.compare(0, 19, "temperatureProfile ") == 0 ? "temperatureProfile " + profile : line) + "\n";
  }
  return result;
}

// An initial distribution that one base file starts from, copied into
// every run.
std::string const kInitialDistribution =
    "R*(t) R(i) R(i+1) ...\nt[s] N(i) N(i+1) ...\nt[s] D(i) D(i+1) ...\n"
    "0 1e-9 2e-9 3e-9\n0 1e21 2e21 1e21\n0 0 0 0\n";

// Strain loadings: a tensile test after the ageing, and a slow strain over
// the ageing's whole profile.
std::string const kTensileLoad = "time eps\n0 0\n10 0.01\n20 0.02\n";
std::string const kCoupledLoad = "time eps\n0 0\n500 0.005\n1000 0.01\n";
// Tension, then back to no strain.
std::string const kReversedLoad = "time eps\n0 0\n10 0.01\n20 0\n";

// Data files short enough that a run takes a fraction of a second: the
// examples with short profiles, two unconnected nodes, a two-element phase
// with the improved balance, time-step mode 1 from a distribution, a
// mechanical section with work hardening, uncoupled and coupled, and the
// mistakes and settings that could give impossible results reported as
// success.
std::vector<std::string> BaseFiles() {
  std::string const examples = e2e::examplesDir();
  std::string const isothermal = WithProfile(
      WithoutComments(testsupport::readFile(examples + "AlSc_isothermal.txt")), "0 623 1e3 623");
  std::string const heatTreatment =
      WithProfile(WithoutComments(testsupport::readFile(examples + "AlSc_heat_treatment.txt")),
                  "0 293 100 623 900 623 1000 293") +
      "maxCriterionIncrease 0.1\n";
  std::string const twoNodes =
      "matrix Al 4.04e-10 1.6484e-29 26.98\n"
      "element Sc 0.2 44.96 5.31e-4 173000\n"
      "precipitate Al3Sc 1.7268e-29 0.12 3326 0.947 sphere homogeneous Sc 1 Al 3\n"
      "classManagementType quad\n"
      "targetClassNumber 30\n"
      "temperatureProfile 0 623 1e3 623\n"
      "initialDT 1e-3\n"
      "savethermodynamics resultsThermo 10\n"
      "savedistribution distribution coupling\n"
      "outputPrecision 10\n"
      "nodes 2\n"
      "node 0 0 0 0 1e-9\n"
      "node 1 1e-3 0 0 2e-9\n"
      "reduceDT 0.5\n"
      "smallestTimeStep 1e-9\n"
      "coeffCFLcondition 0.5\n"
      "unstationnaryNucleation\n";
  std::string const twoElements =
      "matrix Al 4.04e-10 1.6484e-29 26.98\n"
      "element Mg 0.6 24.305 1.49e-5 120000\n"
      "element Si 0.6 28.086 1.38e-5 117600\n"
      "precipitate Mg5Si6 1.8e-29 0.08 12000 -3.5 rod 4 heterogeneous 0.5 1e23 Mg 5 Si 6\n"
      "precipitate Si 2e-29 0.3 2000 0.5 cylinder 5 homogeneous Si 1\n"
      "improvedMassBalance\n"
      "criterion solContent\n"
      "nonLinearAlgorithm brent\n"
      "classManagementType lin\n"
      "targetClassNumber 20\n"
      "temperatureProfile 0 453 1e3 453\n"
      "initialDT 1e-3\n"
      "heavyOuputs\n"
      "savethermodynamics th 3\n"
      "savedistribution di 7\n"
      "nodes 1\n";
  std::string const modeOne =
      "matrix Al 4.04e-10 1.6484e-29 26.98\n"
      "element Sc 0.2 44.96 5.31e-4 173000\n"
      "precipitate Al3Sc 1.7268e-29 0.12 3326 0.947 RodFunction 1e7 4 homogeneous Sc 1 Al 3\n"
      "classManagementType distrib\n"
      "targetClassNumber 20\n"
      "temperatureProfile 10 623 1e3 623\n"
      "timeStepManagement 1\n"
      "initialDistrib Al3Sc initial.txt\n"
      "savethermodynamics resultsThermo 5\n"
      "savedistribution distribution 5\n"
      "nodes 1\n";
  // The strength at every step and Voce work hardening, over a tensile test
  // after the ageing in one, strongly coupled with it in the other.
  std::string const mechanical = WithProfile(
      WithoutComments(testsupport::readFile(testsupport::dataPath("mechanical_alsc.txt"))), "0 623 1e3 623");
  std::string coupled = mechanical + "couplingHardening strong\n";
  coupled.replace(coupled.find("strainLoad tensile .txt"), 23, "strainLoad coupled .txt");
  // Mistakes a new user makes: an activation energy in kJ/mol, a diffusion
  // boost far beyond any physical one.
  std::string const kiloJoules = e2e::replaced(isothermal, "5.31e-4 173000", "5.31e-4 173");
  std::string const boosted = isothermal + "boostPrecipitateDiffusion Al3Sc 1e30\n";
  // Three connected nodes exchanging solute without precipitation, with an
  // exchange factor above the stable one.
  std::string const exchange =
      "matrix Al 4.05e-10 1.6608e-29 26.982\n"
      "element Sc 0.2 44.956 1e-09 0\n"
      "noPrecipitation\n"
      "temperatureProfile 0 623 1e3 623\n"
      "savethermodynamics resultsThermo 1\n"
      "savedistribution distribution 100\n"
      "nodes 3\n"
      "node 0 0 0 0 1e-09\n"
      "node 1 0.001 0 0 1e-09\n"
      "node 2 0.002 0 0 1e-09\n"
      "connect 0 1 1e-06\n"
      "connect 1 2 1e-06\n"
      "nodeProperty 1 1 element Sc 0.5 44.956 1e-09 0\n"
      "coeffCFLcondition 3\n";
  // Connected nodes that precipitate, with their own contents and profiles.
  std::string const connectedProperties =
      "matrix Al 4.04e-10 1.6484e-29 26.98\n"
      "element Sc 0.2 44.96 5.31e-4 173000\n"
      "precipitate Al3Sc 1.7268e-29 0.12 3326 0.947 sphere homogeneous Sc 1 Al 3\n"
      "classManagementType old\n"
      "targetClassNumber 30\n"
      "temperatureProfile 0 623 1e3 623\n"
      "savethermodynamics resultsThermo 10\n"
      "savedistribution distribution 50\n"
      "nodes 3\n"
      "node 0 0 0 0 1e-9\n"
      "node 1 1e-4 0 0 1e-9\n"
      "node 2 2e-4 0 0 1e-9\n"
      "connect 0 1 1e-8\n"
      "connect 1 2 1e-8\n"
      "nodeProperty 1 1 element Sc 0.3 44.96 5.31e-4 173000\n"
      "nodeProperty 2 2 temperatureProfile 0 623 500 673 1e3 623\n"
      "coeffCFLcondition 0.5\n";
  // Dislocation-density hardening with loops around by-passed rods of an
  // initial distribution, loaded in tension and back.
  std::string const loops =
      "matrix Al 4.05e-10 1.66e-29 26.98\n"
      "element Mg 0.5 24.305 1.49e-5 120500\n"
      "element Si 0.7 28.086 1.38e-5 117600\n"
      "precipitate BetaDP 1.814e-29 0.065 4033 3.3 rod 20 homogeneous Mg 1 Si 1\n"
      "initialDistrib BetaDP initial.txt\n"
      "temperatureProfile 0 293 20 293\n"
      "savethermodynamics resultsThermo 10\n"
      "savedistribution distribution 1000\n"
      "nodes 1\n"
      "mechanicModel 1\n"
      "young 293 7.0e10\n"
      "poisson 293 0.33\n"
      "cristalloConstant 1e7 3.06 2.86e-10 cfc\n"
      "dislocations 1e12 0.3 0.5\n"
      "SSconstant Mg MPa_Wpct 29.0\n"
      "precipitateConstants BetaDP 1.5e-9 triangularPath 1.2e11 0.17 0 5 1 0.05\n"
      "hardeningModel 13\n"
      "parametersForHardening 2e8 10 30 1 1\n"
      "strainLoad reversed .txt\n";
  return {isothermal, heatTreatment, twoNodes,  twoElements,         modeOne, mechanical,
          coupled,    kiloJoules,    boosted,   exchange, connectedProperties, loops};
}

struct Case {
  std::string data;
  std::string mutations;  // what was done to the base, for the failure report
};

// Replacements for a number: the limits of a double, zero, a negative,
// values that are no number, and words.
std::vector<std::string> const kOddValues = {
    "0",   "-1",  "1e308", "-1e308", "nan", "inf", "-inf", "1e-308",
    "abc", "1e",  "0x1p-1074", "99999999999999999999", "", "dormant", "coupling", "-0"};

class Mutator {
public:
  explicit Mutator(std::uint32_t seed) : random(seed) {}

  Case Make(std::vector<std::string> const& bases) {
    std::size_t const base = Pick(bases.size());
    Case result{std::string(), "base " + std::to_string(base)};
    std::vector<std::vector<std::string>> lines;
    for (std::string const& line : e2e::splitLines(bases[base])) lines.push_back(e2e::tokens(line));

    std::size_t const count = 1 + Pick(3);
    std::vector<int> byteMutations;
    for (std::size_t m = 0; m < count; ++m) {
      // Weights: replacements of numbers are the richest source of trouble.
      int const kind = static_cast<int>(Pick(13));
      if (kind >= 10) {
        byteMutations.push_back(static_cast<int>(Pick(3)));
      } else {
        result.mutations += "; " + MutateLines(lines, kind);
      }
    }
    for (std::vector<std::string> const& line : lines) {
      for (std::size_t t = 0; t < line.size(); ++t) result.data += (t ? " " : "") + line[t];
      result.data += "\n";
    }
    for (int kind : byteMutations) result.mutations += "; " + MutateBytes(result.data, kind);
    return result;
  }

private:
  std::size_t Pick(std::size_t n) {
    return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  }

  std::string MutateLines(std::vector<std::vector<std::string>>& lines, int kind) {
    if (lines.empty()) return "nothing (no line)";
    std::size_t const l = Pick(lines.size());
    std::vector<std::string>& line = lines[l];
    std::string const where = " of line " + std::to_string(l);
    switch (kind) {
      case 0:
        lines.erase(lines.begin() + static_cast<long>(l));
        return "drop line " + std::to_string(l);
      case 1:
        lines.insert(lines.begin() + static_cast<long>(Pick(lines.size() + 1)), line);
        return "duplicate line " + std::to_string(l);
      case 2: {
        if (line.empty()) return "nothing (empty line)";
        std::size_t const t = Pick(line.size());
        line.erase(line.begin() + static_cast<long>(t));
        return "drop token " + std::to_string(t) + where;
      }
      case 3: {
        if (line.empty()) return "nothing (empty line)";
        std::size_t const t = Pick(line.size());
        line.insert(line.begin() + static_cast<long>(t), line[t]);
        return "duplicate token " + std::to_string(t) + where;
      }
      case 4: {
        if (line.size() < 2) return "nothing (short line)";
        std::size_t const a = Pick(line.size());
        std::size_t const b = Pick(line.size());
        std::swap(line[a], line[b]);
        return "swap tokens " + std::to_string(a) + " and " + std::to_string(b) + where;
      }
      case 5: {
        std::size_t const other = Pick(lines.size());
        if (line.empty() || lines[other].empty()) return "nothing (empty line)";
        std::size_t const a = Pick(line.size());
        std::size_t const b = Pick(lines[other].size());
        std::swap(line[a], lines[other][b]);
        return "swap token " + std::to_string(a) + where + " with token " + std::to_string(b) +
               " of line " + std::to_string(other);
      }
      default: {
        // Any number of the file, whatever its line.
        std::vector<std::pair<std::size_t, std::size_t>> numbers;
        for (std::size_t i = 0; i < lines.size(); ++i) {
          for (std::size_t t = 1; t < lines[i].size(); ++t) {
            double value = 0.0;
            if (e2e::wholeNumber(lines[i][t], value)) numbers.emplace_back(i, t);
          }
        }
        if (numbers.empty()) return "nothing (no number)";
        auto const [i, t] = numbers[Pick(numbers.size())];
        std::string const& value = kOddValues[Pick(kOddValues.size())];
        std::string const before = lines[i][t];
        lines[i][t] = value;
        if (value.empty()) lines[i].erase(lines[i].begin() + static_cast<long>(t));
        return "replace " + before + " (token " + std::to_string(t) + " of line " + std::to_string(i) +
               ") by '" + value + "'";
      }
    }
  }

  std::string MutateBytes(std::string& text, int kind) {
    switch (kind) {
      case 0: {
        std::size_t const at = Pick(text.size() + 1);
        text.resize(at);
        return "truncate at byte " + std::to_string(at);
      }
      case 1: {
        std::size_t const at = Pick(text.size() + 1);
        std::string bytes;
        for (std::size_t n = 1 + Pick(4); n > 0; --n) {
          // No '/': a file name of the data file must stay in the run's folder.
          char byte = static_cast<char>(Pick(256));
          if (byte == '/') byte = '\0';
          bytes += byte;
        }
        text.insert(at, bytes);
        return "insert " + std::to_string(bytes.size()) + " bytes at byte " + std::to_string(at);
      }
      default: {
        std::string crlf;
        for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        text = crlf;
        return "CRLF line ends";
      }
    }
  }

  std::mt19937 random;
};

// Data shown with its non-printable bytes escaped, so that a failing case
// can be written back byte for byte.
std::string Escaped(std::string const& data) {
  std::ostringstream out;
  for (unsigned char c : data) {
    if (c == '\n' || (c >= 32 && c < 127 && c != '\\')) {
      out << c;
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", c);
      out << code;
    }
  }
  return out.str();
}

struct Running {
  pid_t pid;
  Clock::time_point start;
  std::size_t index;
  std::string folder;
  double halfwayTime;  // simulated time the run had reached at half the timeout
  bool sampled;
  double halfwayRowTime;  // time of the last thermodynamic row then
};

// The simulated time of the last "Simulation time" line of a run's console,
// or -1 when there is none.
double LastSimulatedTime(std::string const& folder) {
  std::ifstream console(folder + "/console.txt", std::ios::binary);
  console.seekg(0, std::ios::end);
  std::streamoff const size = console.tellg();
  std::streamoff const tail = std::min<std::streamoff>(size, 4096);
  if (size <= 0) return -1;
  console.seekg(size - tail);
  std::string text(static_cast<std::size_t>(tail), '\0');
  console.read(&text[0], tail);
  std::string const mark = "Simulation time ";
  std::size_t const at = text.rfind(mark);
  if (at == std::string::npos) return -1;
  char* end = nullptr;
  double const time = std::strtod(text.c_str() + at + mark.size(), &end);
  return end == text.c_str() + at + mark.size() ? -1 : time;
}

// The time of the last row of the run's thermodynamic results file, or -1.
// The console prints six digits, which a run crawling on steps of a few
// microseconds can keep unchanged for seconds; the rows carry the time in
// full.
double LastRowTime(std::string const& folder) {
  double latest = -1;
  for (auto const& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".dat") continue;
    std::ifstream file(entry.path(), std::ios::binary);
    std::string first;
    if (!std::getline(file, first) || first.compare(0, 9, "Elements:") != 0) continue;
    file.clear();
    file.seekg(0, std::ios::end);
    std::streamoff const size = file.tellg();
    std::streamoff const tail = std::min<std::streamoff>(size, 65536);
    file.seekg(size - tail);
    std::string text(static_cast<std::size_t>(tail), '\0');
    file.read(&text[0], tail);
    std::size_t const end = text.find_last_of('\n');
    if (end == std::string::npos || end == 0) continue;
    std::size_t const start = text.find_last_of('\n', end - 1);
    if (start == std::string::npos) continue;
    char* stop = nullptr;
    double const time = std::strtod(text.c_str() + start + 1, &stop);
    if (stop != text.c_str() + start + 1) latest = std::max(latest, time);
  }
  return latest;
}

pid_t Start(std::string const& folder) {
  pid_t const pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    int const console = open("console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (console < 0) _exit(126);
    dup2(console, STDOUT_FILENO);
    dup2(console, STDERR_FILENO);
    char const* const argv[] = {KALINOR_BINARY, "-file", "data", nullptr};
    execv(KALINOR_BINARY, const_cast<char* const*>(argv));
    _exit(127);
  }
  return pid;
}

// What is wrong with the outcome of a run; empty when it keeps the contract.
// A run stopped at the timeout fails when its simulated time, as printed and
// as its thermodynamic rows carry it, stood still over the second half of it
// (a hang); one whose time still advanced crawls with a
// tiny time step on odd but valid data and is only counted.
std::string Judge(int status, bool timedOut, Running const& run, bool* slow) {
  std::string const& folder = run.folder;
  if (timedOut) {
    double const reached = LastSimulatedTime(folder);
    bool const rowsAdvanced = run.halfwayRowTime >= 0 && LastRowTime(folder) > run.halfwayRowTime;
    if (run.sampled && ((run.halfwayTime >= 0 && reached > run.halfwayTime) || rowsAdvanced)) {
      *slow = true;
      return std::string();
    }
    return "no end in time (simulated time stood at " + std::to_string(reached) + ")";
  }
  std::string const console = testsupport::readFile(folder + "/console.txt");
  if (console.find("Sanitizer") != std::string::npos || console.find("runtime error:") != std::string::npos) {
    return "sanitizer report:\n" + console.substr(0, 4000);
  }
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  if (!WIFEXITED(status)) return "no exit status";
  int const code = WEXITSTATUS(status);
  if (code == 0) {
    if (!testsupport::fileExists(folder + "/computation.end")) return "exit 0 without computation.end";
    std::string const found = e2e::firstNonFiniteInFolder(folder);
    if (!found.empty()) return "exit 0 with a value that is not a finite number: " + found;
    std::string const impossible = e2e::firstFractionOutOfRangeInFolder(folder);
    if (!impossible.empty()) return "exit 0 with a fraction outside [0, 1]: " + impossible;
    return std::string();
  }
  if (code == 1) {
    if (console.compare(0, 13, "FATAL ERROR: ") == 0 || console.find("\nFATAL ERROR: ") != std::string::npos) {
      return std::string();
    }
    return "exit 1 without a FATAL ERROR line";
  }
  return "exit status " + std::to_string(code);
}

std::size_t FromEnvironment(char const* name, std::size_t fallback) {
  char const* value = std::getenv(name);
  return value != nullptr ? static_cast<std::size_t>(std::strtoull(value, nullptr, 10)) : fallback;
}

TEST(Fuzz, MutatedDataFilesEndWithinTheContract) {
  testsupport::ScopedTempDir dir;
  std::vector<std::string> const bases = BaseFiles();
  std::size_t const cases = FromEnvironment("KALINOR_FUZZ_CASES", kCases);
  Mutator mutator(static_cast<std::uint32_t>(FromEnvironment("KALINOR_FUZZ_SEED", 20240613)));
  std::size_t const parallel = std::max(2u, std::thread::hardware_concurrency());
  std::chrono::seconds const timeout(FromEnvironment("KALINOR_FUZZ_TIMEOUT", kTimeoutSeconds));

  std::vector<Case> made;
  made.reserve(cases);
  for (std::size_t i = 0; i < cases; ++i) made.push_back(mutator.Make(bases));

  std::vector<Running> running;
  std::size_t next = 0;
  std::size_t failures = 0;
  std::size_t completed = 0;
  std::size_t slowRuns = 0;
  while (next < made.size() || !running.empty()) {
    while (next < made.size() && running.size() < parallel) {
      std::string const folder = dir.path() + "/case" + std::to_string(next);
      std::filesystem::create_directory(folder);
      testsupport::writeFile(folder + "/data", made[next].data);
      testsupport::writeFile(folder + "/initial.txt", kInitialDistribution);
      testsupport::writeFile(folder + "/tensile.txt", kTensileLoad);
      testsupport::writeFile(folder + "/coupled.txt", kCoupledLoad);
      testsupport::writeFile(folder + "/reversed.txt", kReversedLoad);
      running.push_back({Start(folder), Clock::now(), next, folder, -1, false, -1});
      ++next;
    }
    bool reaped = false;
    for (std::size_t r = 0; r < running.size();) {
      Running& run = running[r];
      int status = 0;
      bool timedOut = false;
      pid_t const done = waitpid(run.pid, &status, WNOHANG);
      if (done == 0 && !run.sampled && Clock::now() - run.start > timeout / 2) {
        run.halfwayTime = LastSimulatedTime(run.folder);
        run.halfwayRowTime = LastRowTime(run.folder);
        run.sampled = true;
      }
      if (done == 0 && Clock::now() - run.start > timeout) {
        kill(run.pid, SIGKILL);
        waitpid(run.pid, &status, 0);
        timedOut = true;
      } else if (done == 0) {
        ++r;
        continue;
      }
      bool slow = false;
      std::string const problem = Judge(status, timedOut, run, &slow);
      if (slow) {
        ++slowRuns;
        std::cout << "case " << run.index << " (" << made[run.index].mutations
                  << "): still running at the timeout, its simulated time advancing\n";
      } else if (problem.empty() && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        ++completed;
      }
      if (!problem.empty() && std::getenv("KALINOR_FUZZ_KEEP") != nullptr) {
        testsupport::writeFile(std::string(std::getenv("KALINOR_FUZZ_KEEP")) + "/case" +
                                   std::to_string(run.index),
                               made[run.index].data);
      }
      if (!problem.empty() && ++failures <= 20) {
        Case const& c = made[run.index];
        ADD_FAILURE() << "case " << run.index << " (" << c.mutations << "): " << problem
                      << "\n--- data file ---\n"
                      << Escaped(c.data.substr(0, 4000));
      }
      std::error_code ignored;
      std::filesystem::remove_all(run.folder, ignored);
      running.erase(running.begin() + static_cast<long>(r));
      reaped = true;
    }
    if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::cout << cases << " cases: " << completed << " complete runs, "
            << cases - completed - failures - slowRuns << " refusals, " << slowRuns
            << " slow runs, " << failures << " failures" << std::endl;
  EXPECT_EQ(failures, 0u) << "of " << cases << " cases";
}

}  // namespace
