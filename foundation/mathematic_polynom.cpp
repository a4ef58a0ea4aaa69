#include <cmath>

#include "foundation/mathematic.h"

namespace {

const double pi = 3.141592653589793;

}  // namespace

double Mathematic::radcubic(double x) const {
  const double third = 0.3333333333333333;
  if (x > 0.0) return std::pow(x, third);
  return -std::pow(-x, third);
}

int Mathematic::PolynomFirstDegree(double a, double b, complexe* roots) const {
  roots[0].re = -b / a;
  roots[0].im = 0.0;
  return 1;
}

int Mathematic::polynomSecondDegree(double a, double b, double c, complexe* roots) const {
  if (a == 0.0) return PolynomFirstDegree(b, c, roots);
  const double D = b * b - 4.0 * a * c;
  if (D >= 0.0) {
    roots[0].re = (-b - std::sqrt(D)) / (2.0 * a);
    roots[0].im = 0.0;
    roots[1].re = (-b + std::sqrt(D)) / (2.0 * a);
    roots[1].im = 0.0;
  } else {
    roots[0].re = -b / (2.0 * a);
    roots[0].im = -std::sqrt(-D) / (2.0 * a);
    roots[1].re = roots[0].re;
    roots[1].im = -roots[0].im;
  }
  return 2;
}

// Cardano: x = t - b/(3a) turns the cubic into t^3 + p t + q.
int Mathematic::polynomThirdDegree(double a, double b, double c, double d,
                                   complexe* roots) const {
  if (a == 0.0) return polynomSecondDegree(b, c, d, roots);
  const double p = -b * b / (3.0 * a * a) + c / a;
  const double q = 2.0 * b * b * b / (27.0 * a * a * a) - b * c / (3.0 * a * a) + d / a;
  const double delta = q * q / 4.0 + p * p * p / 27.0;

  if (delta >= 0.0) {
    double u;
    if (delta > 0.0) {
      u = radcubic(-q / 2.0 + std::sqrt(delta)) + radcubic(-q / 2.0 - std::sqrt(delta));
    } else {
      u = radcubic(q / 2.0);  // the double root of the depressed cubic
    }
    roots[0].re = u;
    roots[0].im = 0.0;
    // Dividing out (t - u) leaves t^2 + u t - q/u, or t^2 + p when u = 0.
    if (u != 0.0) {
      polynomSecondDegree(1.0, u, -q / u, roots + 1);
    } else {
      polynomSecondDegree(1.0, 0.0, p, roots + 1);
    }
  } else {
    // Three real roots: trigonometric form.
    const double phi = std::acos(-q / (2.0 * std::sqrt(-p * p * p / 27.0)));
    for (int k = 0; k < 3; ++k) {
      roots[k].re = 2.0 * std::sqrt(-p / 3.0) * std::cos((phi + 2.0 * pi * k) / 3.0);
      roots[k].im = 0.0;
    }
  }
  for (int k = 0; k < 3; ++k) roots[k].re -= b / (3.0 * a);
  return 3;
}

// Ferrari: x = y - b/(4a) turns the quartic into y^4 + P y^2 + Q y + R.
int Mathematic::polynomFourthDegree(double a, double b, double c, double d, double e,
                                    complexe* roots) const {
  if (a == 0.0) return polynomThirdDegree(b, c, d, e, roots);
  const double a2 = a * a;
  const double a3 = a2 * a;
  const double a4 = a3 * a;
  const double P = -3.0 * b * b / (8.0 * a2) + c / a;
  const double Q = b * b * b / (8.0 * a3) - b * c / (2.0 * a2) + d / a;
  const double R =
      -3.0 * b * b * b * b / (256.0 * a4) + b * b * c / (16.0 * a3) - b * d / (4.0 * a2) + e / a;

  if (Q != 0.0) {
    // A real root z of the resolvent makes the quartic the product of two
    // quadratics; the largest one keeps r = z - P positive.
    complexe resolvent[3];
    polynomThirdDegree(1.0, -P, -4.0 * R, 4.0 * P * R - Q * Q, resolvent);
    double z = resolvent[0].re;
    for (int k = 1; k < 3; ++k) {
      if (resolvent[k].im == 0.0 && resolvent[k].re > z) z = resolvent[k].re;
    }
    const double r = z - P;
    const double sqrtR = std::sqrt(r);
    const double m = Q / (2.0 * r);
    polynomSecondDegree(1.0, -sqrtR, z / 2.0 + m * sqrtR, roots);
    polynomSecondDegree(1.0, sqrtR, z / 2.0 - m * sqrtR, roots + 2);
  } else {
    // Biquadratic: w = y^2 solves w^2 + P w + R.
    complexe w[2];
    polynomSecondDegree(1.0, P, R, w);
    for (int k = 0; k < 4; ++k) {
      const complexe& wk = w[k % 2];
      const double modulus = std::sqrt(wk.re * wk.re + wk.im * wk.im);
      double re = std::sqrt((modulus + wk.re) / 2.0);
      double im = std::copysign(std::sqrt((modulus - wk.re) / 2.0), wk.im);
      if (k >= 2) {
        re = -re;
        im = -im;
      }
      roots[k].re = re;
      roots[k].im = im;
    }
  }
  for (int k = 0; k < 4; ++k) roots[k].re -= b / (4.0 * a);
  return 4;
}
