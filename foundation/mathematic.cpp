/*
 * Root finders for the growth equations, picked by name: "2elementSphere" is a sum of powers of x
 * built from six coefficients, and "generalSphere" is a product over the columns of a table.
 * Dichotomy and BrentAlgorithm first have StartBracket check the name and that the bracket holds a
 * sign change, widening the upper end once. newtonRaphson and constrainedNewtonRaphson handle only
 * the two-element equation, and hand the original bracket to BrentAlgorithm when they do not
 * converge. A failure returns NaN and stores its text in *failure when a pointer is given; an
 * unknown equation name is fatal.
 */
#include "foundation/mathematic.h"

#include <cmath>
#include <limits>

namespace {

const char* const twoElementSphere = "2elementSphere";
const char* const generalSphere = "generalSphere";

// Widening factor of a "generalSphere" start bracket.
const double generalSphereWidening = 100.0;

// Largest number of step halvings of one constrained Newton step.
const int maximumHalvingCount = 100;

// True when a and b are neighbouring doubles (or equal): the bracket cannot
// shrink any further, whatever the tolerance asks for.
bool BracketExhausted(double a, double b) {
  const double middle = (a + b) / 2.0;
  return middle == a || middle == b;
}

// What a finder returns when it finds no root.
double NoRoot(RootFailure text, RootFailure* failure) {
  if (failure != nullptr) *failure = text;
  return std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

// toleranceNewtonRaphson is a divisor in NewtonTolerance, not an absolute tolerance;
// NRmaximumCount bounds the iteration counter of both Newton finders.
Mathematic::Mathematic()
    : toleranceBrentDicho(1e-9), toleranceNewtonRaphson(1000.0), NRmaximumCount(100.0) {}

void Mathematic::SetTolerance_Brent_Dicho(double const& value) { toleranceBrentDicho = value; }

void Mathematic::SetTolerance_NewtonRaphson(double const& value) { toleranceNewtonRaphson = value; }

void Mathematic::SetNRmaximumCount(double const& value) { NRmaximumCount = value; }

void Mathematic::Initialize() {}

double Mathematic::Sphere2elem(double x, std::vector<double> const& coefficients) const {
  double xPower = 0.0;
  return Sphere2elem(x, coefficients, xPower);
}

double Mathematic::Sphere2elem(double x, std::vector<double> const& coefficients, double& xPower) const {
  const std::vector<double>& c = coefficients;
  // xPower = x^(c4/c5) is handed back so that the derivative can reuse it. For c4=1, c5=2: f =
  // c0·x^1.5 + c1·x^0.5 + c2·x + c3, and xPower = √x.
  xPower = PowerOf(x, c[4] / c[5]);
  return c[0] * PowerOf(x, (c[4] + c[5]) / c[5]) + c[1] * xPower + c[2] * x + c[3];
}

double Mathematic::Sphere2elemDerivative(double x, std::vector<double> const& coefficients,
                                         double xPower) const {
  const std::vector<double>& c = coefficients;
  // The derivative of c0·x^((c4+c5)/c5) is c0·((c4+c5)/c5)·x^(c4/c5), so xPower must come from
  // Sphere2elem at this same x; both Newton loops evaluate f at the new x before asking for the
  // slope.
  return c[0] * ((c[4] + c[5]) / c[5]) * xPower + c[1] * (c[4] / c[5]) * PowerOf(x, (c[4] - c[5]) / c[5]) +
         c[2];
}

double Mathematic::SphereNelem(double x, std::vector<double> const& /*coefficients*/,
                               std::vector<std::vector<double>> const& table) const {
  // The table needs at least seven rows: row 0 holds the exponents and rows 1 to 3 the per-column
  // values, while the first entries of rows 5, 6 and 4 give A, B and the value subtracted from the
  // product. The coefficients are not read.
  const double A = table[5][0];
  const double B = table[6][0];
  double product = 1.0;
  for (std::size_t i = 0; i < table[0].size(); ++i) {
    const double term = A * table[3][i] - table[1][i] * (table[2][i] - A * table[3][i]) /
                                              (B * x - table[1][i]);
    product *= PowerOf(term, table[0][i]);
  }
  return product - table[4][0];
}

double Mathematic::Evaluate(bool general, double x, std::vector<double> const& coefficients,
                            std::vector<std::vector<double>> const& table) const {
  return general ? SphereNelem(x, coefficients, table) : Sphere2elem(x, coefficients);
}

RootFailure Mathematic::StartBracket(std::string const& equation, BracketMessages const& messages,
                                     double a, double& b, double boundFactor,
                                     std::vector<double> const& coefficients,
                                     std::vector<std::vector<double>> const& table,
                                     bool& general) const {
  general = false;
  if (equation == twoElementSphere) {
    general = false;
  } else if (equation == generalSphere) {
    general = true;
  } else {
    error.Fatal(messages.notImplemented);
  }
  // b is passed by reference, so a widened end is the bracket the caller then searches. For a=0,
  // b=1 and boundFactor 10, the same sign at 0 and 1 leads to a retry on [0, 10].
  if (Evaluate(general, a, coefficients, table) * Evaluate(general, b, coefficients, table) > 0.0) {
    // No caller solves the general equation: a failure there is the program's own.
    if (general) error.Fatal(messages.generalWithoutSignChange);
    b *= boundFactor;
    if (Evaluate(general, a, coefficients, table) * Evaluate(general, b, coefficients, table) > 0.0)
      return messages.invalidBounds;
  }
  // A null failure text means the bracket [a, b] holds a sign change.
  return nullptr;
}

double Mathematic::Dichotomy(double a, double b, std::string equation, double const& boundFactor,
                             std::vector<double> const& coefficients,
                             std::vector<std::vector<double>> const& table,
                             RootFailure* failure) const {
  const BracketMessages messages{"Dichotomy not implemented for this",
                                 "Dicho SphereNelem: initial upper bound increased",
                                 "Dicho Sphere2elem: invalid bounds f"};
  bool general = false;
  const RootFailure start = StartBracket(equation, messages, a, b, boundFactor, coefficients, table, general);
  if (start != nullptr) return NoRoot(start, failure);
  auto f = [&](double x) { return Evaluate(general, x, coefficients, table); };
  // The values at the ends are carried from halving to halving: evaluating
  // them again would give the same numbers at three times the cost.
  double fa = f(a);
  double fb = f(b);
  // The loop stops when the width is below toleranceBrentDicho, or when no double lies strictly
  // between the ends.
  while (std::fabs(b - a) > toleranceBrentDicho && !BracketExhausted(a, b)) {
    const double m = (b + a) / 2.0;
    const double fm = f(m);
    if (fa * fb > 0.0) {
      return NoRoot(general ? "Dicho SphereNelem: invalid bounds f during treatment!!!!"
                            : "Dicho Sphere2elem: invalid bounds f during treatment!!!!",
                    failure);
    }
    // When f(m) has the sign of f(a), the root lies in [m, b]. Otherwise, including f(m) = 0, it
    // lies in [a, m], so an exact root at m stays inside the bracket.
    if (fm * fa > 0.0) {
      a = m;
      fa = fm;
    } else {
      b = m;
      fb = fm;
    }
  }
  return (b + a) / 2.0;
}

double Mathematic::BrentAlgorithm(double a, double b, std::string equation,
                                  double const& boundFactor,
                                  std::vector<double> const& coefficients,
                                  std::vector<std::vector<double>> const& table,
                                  RootFailure* failure) const {
  const BracketMessages messages{"Brent not implemented for this",
                                 "Brent SphereNelem: initial upper bound increased???",
                                 "Brent Sphere2elem: invalid bounds f"};
  bool general = false;
  const RootFailure start = StartBracket(equation, messages, a, b, boundFactor, coefficients, table, general);
  if (start != nullptr) return NoRoot(start, failure);
  auto f = [&](double x) { return Evaluate(general, x, coefficients, table); };
  double fa = f(a);
  double fb = f(b);

  // b is kept as the end with the smaller |f|, the current estimate. a is the end of opposite
  // sign, and c holds the previous b.
  if (std::fabs(fa) < std::fabs(fb)) {
    std::swap(a, b);
    std::swap(fa, fb);
  }
  double c = a;
  double fc = fa;
  double d = c;  // only read once the bisection flag has been cleared
  bool bisected = true;

  while (fb != 0.0 && std::fabs(b - a) > toleranceBrentDicho && !BracketExhausted(a, b)) {
    double s;
    // With three distinct values this is inverse quadratic interpolation; otherwise it is the
    // secant through a and b.
    if (fa != fc && fb != fc) {
      s = a * fb * fc / ((fa - fb) * (fa - fc)) + b * fa * fc / ((fb - fa) * (fb - fc)) +
          c * fa * fb / ((fc - fa) * (fc - fb));
    } else {
      s = b - fb * (b - a) / (fb - fa);
    }

    // The interpolated point is kept only strictly between (3a+b)/4 and b, and only while steps
    // keep shrinking; otherwise the midpoint is used. For a=0 and b=4, s must lie in (1, 4).
    const double quarter = (3.0 * a + b) / 4.0;
    const bool outside = !((s > quarter && s < b) || (s < quarter && s > b));
    if (outside || (bisected && std::fabs(s - b) >= std::fabs(b - c) / 2.0) ||
        (!bisected && std::fabs(s - b) >= std::fabs(c - d) / 2.0)) {
      s = (a + b) / 2.0;
      bisected = true;
    } else {
      bisected = false;
    }

    const double fs = f(s);
    // The history shifts before b moves: d takes the old c and c the old b, which the next shrink
    // test reads.
    d = c;
    c = b;
    fc = fb;
    // The end replaced by s is chosen so that a and b still have opposite signs.
    if (fa * fs < 0.0) {
      b = s;
      fb = fs;
    } else {
      a = s;
      fa = fs;
    }
    if (std::fabs(fa) < std::fabs(fb)) {
      std::swap(a, b);
      std::swap(fa, fb);
    }
  }
  return b;
}

double Mathematic::NewtonTolerance(double fa, double fb) const {
  // Near an end that is already almost a root, an absolute tolerance would
  // accept the start point at once; make it relative to that end instead.
  if (std::fabs(fa) < toleranceBrentDicho || std::fabs(fb) < toleranceBrentDicho) {
    // For fa=1e-12, fb=5 and toleranceNewtonRaphson 1000, the tolerance is 1e-15.
    return std::fmin(std::fabs(fa), std::fabs(fb)) / toleranceNewtonRaphson;
  }
  return toleranceBrentDicho;
}

double Mathematic::newtonRaphson(double a, double b, std::string equation,
                                 double const& boundFactor,
                                 std::vector<double> const& coefficients,
                                 std::vector<std::vector<double>> const& table,
                                 RootFailure* failure) const {
  if (equation == generalSphere) error.Fatal("Newton raphson not implemented for 'generalSphere'");
  if (equation != twoElementSphere) {
    error.Fatal("Newton raphson not implemented for this growth equation");
  }

  const double tau = NewtonTolerance(Sphere2elem(a, coefficients), Sphere2elem(b, coefficients));
  double x = (a + b) / 2.0;
  double xPower = 0.0;
  double fx = Sphere2elem(x, coefficients, xPower);
  // A residual that is no number, or a flat tangent, is a dead end: handled
  // as non-convergence so that Brent's method takes over.
  bool converged = std::isfinite(fx);
  int n = 1;
  // n counts the evaluations of f, starting at 1 for the midpoint.
  while (converged && std::fabs(fx) > tau && n < NRmaximumCount) {
    const double slope = Sphere2elemDerivative(x, coefficients, xPower);
    if (slope == 0.0 || !std::isfinite(slope)) {
      converged = false;
      break;
    }
    x -= fx / slope;
    fx = Sphere2elem(x, coefficients, xPower);
    converged = std::isfinite(fx);
    ++n;
  }
  // Brent's method restarts from the caller's a and b, with the same widening of the start
  // bracket, so only Newton's iterates are lost.
  if (!converged || n >= NRmaximumCount) {
    error.Warning("NewtonRaphson met its maximum nb of iterations->switch on dichotomy algorithm");
    return BrentAlgorithm(a, b, equation, boundFactor, coefficients, table, failure);
  }
  return x;
}

double Mathematic::constrainedNewtonRaphson(double a, double b, std::string equation,
                                            double const& boundFactor,
                                            std::vector<double> const& coefficients,
                                            std::vector<std::vector<double>> const& table,
                                            RootFailure* failure) const {
  if (equation == generalSphere) {
    error.Fatal("constrainedNewtonRaphson not implemented for 'generalSphere'");
  }
  if (equation != twoElementSphere) error.Fatal("v not implemented for this growth equation");

  const double fa = Sphere2elem(a, coefficients);
  const double fb = Sphere2elem(b, coefficients);
  const double tau = NewtonTolerance(fa, fb);
  // The constraint keeps every iterate inside the bracket that holds the
  // root, where the growth law's interface content is meaningful. Like the
  // bracketing finders, a start bracket without a sign change is widened
  // once by the bound factor.
  double upper = b;
  if (fa * fb > 0.0) upper = b * boundFactor;
  // fmin and fmax give the admitted interval whichever way boundFactor moves the upper end.
  const double low = std::fmin(a, upper);
  const double high = std::fmax(a, upper);
  // Written as a negation so that a NaN candidate is refused as well.
  auto refused = [&](double candidate) { return !(candidate >= low && candidate <= high); };

  double x = (a + b) / 2.0;
  double xPower = 0.0;
  double fx = Sphere2elem(x, coefficients, xPower);
  bool converged = std::isfinite(fx);
  int n = 1;
  while (converged && std::fabs(fx) > tau && n < NRmaximumCount) {
    const double slope = Sphere2elemDerivative(x, coefficients, xPower);
    if (slope == 0.0 || !std::isfinite(slope)) {
      converged = false;
      break;
    }
    const double step = fx / slope;
    double rho = 1.0;
    double candidate = x - rho * step;
    int halvings = 0;
    // For x=0.5, step=1 and a bracket of [0, 1], the candidate −0.5 is refused. rho=0.5 then gives
    // 0, which is accepted, and halvings ends at 2.
    if (refused(candidate)) {
      halvings = 1;
      while (refused(candidate) && halvings < maximumHalvingCount) {
        rho /= 2.0;
        candidate = x - rho * step;
        ++halvings;
      }
    }
    x = candidate;
    // Counting starts at 1, so rho is halved at most 99 times. Once the count reaches
    // maximumHalvingCount, the search returns NaN with its failure text and does not fall back to
    // Brent's method.
    if (halvings >= maximumHalvingCount) {
      return NoRoot("Huge relaxation in constrained NR->we strop algorithm", failure);
    }
    fx = Sphere2elem(x, coefficients, xPower);
    converged = std::isfinite(fx);
    ++n;
  }
  // The fallback searches the original [a, b] without the step constraint's admitted interval, and
  // its own StartBracket applies the same single widening.
  if (!converged || n >= NRmaximumCount) {
    error.Warning(
        "Constraied NewtonRaphson met its maximum nb of iterations->switch on dichotomy algorithm");
    return BrentAlgorithm(a, b, equation, boundFactor, coefficients, table, failure);
  }
  return x;
}
