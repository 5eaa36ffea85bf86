// A single-precision sine kernel on [0, pi/4]: odd powers, x's coefficient held at 1, the
// relative error minimised; prints the coefficients the type holds and the error as printed.
#include <quorvel/quorvel.hpp>

#include <cstdio>

int main()
{
    quorvel::problem kernel;
    kernel.f = kernel.weight.emplace("sin(x)");
    kernel.xmin = "0", kernel.xmax = "pi/4";
    kernel.degree = 7;
    kernel.type = "float";
    kernel.terms = quorvel::terms::odd;
    kernel.fixed = {{1, "1"}};
    auto const sine = quorvel::minimax(kernel);
    if (!sine) return std::fprintf(stderr, "%s\n", sine.error().message.c_str()), 1;
    for (quorvel::coefficient const &c : sine->coefficients())
        if (c.value != 0) std::printf("x^%d: %a\n", c.power, static_cast<double>(c.value));
    std::printf("relative error as printed: %s\n", sine->figures().as_printed.text.c_str());
}
