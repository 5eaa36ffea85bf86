// The printed function as a small program, evaluated in a machine type the way the compiled
// code evaluates it: the statements every language prints (output/form_statements.h), each
// operation rounded once in the type, left to right as C, GLSL and Rust group them, without
// fused multiply-adds.
#pragma once

#include "output/printed_forms.h"

#include "zil/base/array.h"

#include <cstdint>

class form_program
{
  public:
    form_program() = default;
    explicit form_program(printed_polynomial const &p);

    float run(float x) const;
    double run(double x) const;
    long double run(long double x) const;

  private:
    template <class T> T eval(T x) const;

    enum class op : uint8_t { load, constant, add, subtract, multiply, store };
    struct step
    {
        op code;
        int16_t index; // the variable (0 is x) or the constant
    };
    zil::array<step> m_steps;
    zil::array<float> m_float;
    zil::array<double> m_double;
    zil::array<long double> m_long_double;
    int m_variables = 1;
    int m_result = 0; // the variable the last statement gives
};
