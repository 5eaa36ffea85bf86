// The Taylor coefficients of a program at a point against mpmath's (taylor() at 60 digits,
// e.g. python3 -c "import mpmath as m; m.mp.dps=60; print(m.taylor(lambda x: m.erf(x) *
// m.erfc(x), m.mpf('0.5'), 5))"), every function of the language in some row; and where a
// derivative does not exist, how many coefficients do.
#include "expression/expression.h"
#include "expression/expression_functions.h"

#include "zil/math/real_math.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zil::real;

namespace {

struct series_case
{
    const char *text, *at;
    std::vector<const char *> coefficients; // f(a), f'(a), f''(a) / 2, ...
};

} // namespace

TEST(expression_series, coefficients_match_mpmath)
{
    const series_case cases[] = {
        {"sqrt(x)*cbrt(x)+abs(x)",
         "0.75",
         {"1.53683629756623613914564111726669720508972517",
          "1.87426255285137348793960124140744133898858353",
          "-0.0971402836501526097710668046008268154431759475",
          "0.0503690359667457976590716764596879783779430839",
          "-0.0363776370870941871982184329986635399396255606",
          "0.0307188935402128691896066767544269892823504734"}},
        {"exp(x)*exp2(x)-expm1(x)",
         "0.5",
         {"1.6829227108969960565148852743542373047264602",
          "2.29909516281060770491229560116530083329434648",
          "2.51775649653339652733494819591519888200151357",
          "1.61144518786650271430448708757597308727042889",
          "0.729720406628890290074440126757185443098847816",
          "0.256628197318777518948458237460709364104790682"}},
        {"log(x)+log2(x)*log10(x)+log1p(x)",
         "1.5",
         {"1.42476262323466768570049256169999940516657178",
          "1.40539464824470012990420335909741136547817032",
          "-0.136662884825005343722047149179500397917325709",
          "-0.0153650877644186693633910382579190951275732546",
          "0.0325765190370163494653513687970807863718407802",
          "-0.0269904002149981922949830698923582482548700773"}},
        {"sin(x)/cos(x)-tan(x)^2",
         "0.25",
         {"0.190142424488186375655780306628525487930139466",
          "0.521219324773956221300241059943194422269530344",
          "-1.00156082407460343939372644052663710441145209",
          "-0.371724392815912820574129257982049085790539604",
          "-0.880965691468951940803758661343457524706587753",
          "-0.549311926208640081730529465798880279154716031"}},
        {"asin(x)+acos(x)*atan(x)",
         "0.5",
         {"1.00912941636210066994184670820918852726123785",
          "1.45708443560504619647614343392351231199056372",
          "-1.05242151553705650213306272133661950017119913",
          "0.292159775261513244179627992935335069599600094",
          "0.243856837470207764926506796446721536835343217",
          "-0.0923224144578546087981926590188599106229685883"}},
        {"sinh(x)*cosh(x)+tanh(x)",
         "0.125",
         {"0.250659160175680362011709851076921660435795936",
          "2.01594943082996656650030318775019312386779386",
          "0.130182268701293208041297616435908773013066849",
          "0.374654500258715168931768051555830465538789307",
          "0.163930919928320703110848665485900359178618115",
          "0.253804140764543790973748000267857272409599274"}},
        {"atan2(x, 1+x^2)+min(x, 1)-max(x^2, 2)",
         "0.75",
         {"-0.802480024842830120278357273063082046810638037",
          "1.14564369310793237971391417425227568270481144",
          "-0.399674648818572749978439565679846997011977455",
          "0.334841257176026366813432428129190018361375077",
          "-0.12954549956552272652408655458928416557979686",
          "-0.0629303081240509861903333196273465394397227131"}},
        {"x^x+(1+x)^-3+x^2.5",
         "1.25",
         {"3.15643368192131845604847689615319154619656773",
          "4.9934469406894068102066890783329712116172144",
          "3.7177436372277333890053240717680151139864595",
          "1.11121596096117565607887782083330017327652435",
          "0.531861440278229361897793054760621300139338422",
          "0.175518954763127471115816434652456222496621181"}},
        {"erf(x)*erfc(x)",
         "0.5",
         {"0.249579755009650162303410984708204337088537897",
          "-0.0360298709848210847971801384103227670556038221",
          "-0.754243885548020717937190714873873522459201024",
          "0.778263799537901441135310807147422033829603572",
          "0.0568486786315315456952358698377689990289994483",
          "-0.450784561198458410902515291866189718217881744"}},
        {"1/(3-x)-x*x*x", "-2", {"8.2", "-11.96", "6.008", "-0.9984", "0.00032", "0.000064"}},
    };
    for (series_case const &c : cases) {
        grammar::expression e;
        ASSERT_TRUE(e.parse(c.text)) << c.text;
        int count = static_cast<int>(c.coefficients.size());
        std::vector<real> out(count);
        ASSERT_EQ(e.taylor(real(c.at), count, out.data()), count) << c.text;
        for (int j = 0; j < count; j++) {
            real want(c.coefficients[j]);
            EXPECT_LE(zil::fabs(out[j] - want), real("1e-40") * zil::max(zil::fabs(want), real(1)))
                << c.text << " at " << c.at << ", coefficient " << j << ": "
                << static_cast<double>(out[j]);
        }
        // The value is the program's own, bit for bit.
        EXPECT_TRUE(out[0] == e.eval(real(c.at))) << c.text;
    }
}

TEST(expression_series, coefficients_stop_where_a_derivative_does_not_exist)
{
    // A root or an absolute value at its zero, a kink of min, a value that is not finite: the
    // value alone, or nothing.
    struct stop
    {
        const char *text, *at;
        int exist;
    };
    const stop cases[] = {
        {"sqrt(x)", "0", 1},     {"abs(x)", "0", 1},
        {"min(x, 1)", "1", 1},   {"exp(x)+sqrt(x)", "0", 1},
        {"log(x)", "0", 0},      {"1/x", "0", 0},
        {"x^3", "0", 4},         {"sqrt(x^2+1)", "0", 4},
        {"atan2(x, 0)", "1", 4},
    };
    for (stop const &c : cases) {
        grammar::expression e;
        ASSERT_TRUE(e.parse(c.text)) << c.text;
        real out[4];
        EXPECT_EQ(e.taylor(real(c.at), 4, out), c.exist) << c.text << " at " << c.at;
    }
}

// The first coefficient is the value the evaluation gives, signed zeros included: -x at 0 is
// -0, so atan2(x, -x) there is pi in both, and so is a product's: -x * 2 and x * -2 at 0 are
// -0 (both the expression fuzzer's finds).
TEST(expression_series, the_first_coefficient_is_the_value)
{
    for (const char *text : {"atan2(x, -x)", "atan2(-x, -x)", "atan2(0, -x)", "-x", "1/(-x+1)",
                             "atan2(x, -x*2)", "atan2(x, x*-e)", "atan2(-x*x, -1)", "-x*3"}) {
        grammar::expression e;
        ASSERT_TRUE(e.parse(text)) << text;
        for (double x : {0.0, 0.5, -1.0}) {
            real out[4];
            ASSERT_GT(e.taylor(real(x), 4, out), 0) << text << " at " << x;
            real const v = e.eval(real(x));
            EXPECT_TRUE(out[0] == v && out[0].is_negative() == v.is_negative())
                << text << " at " << x;
        }
    }
}
