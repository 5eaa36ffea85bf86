// The statements' expressions are read by recursive descent over the few shapes they take:
// sums and differences of products of variables, literals and parenthesised expressions. The
// literals are written as "#k", the index of the printed value, so that no digits are read back.
// Built with -ffp-contract=off (CMakeLists.txt), so that u * x + c stays two roundings.
#include "api/form_program.h"

#include "output/form_statements.h"

#include "zil/base/assert.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// Bounds both fixed arrays in eval, the variables and the operand stack; the constructor asserts
// that each program fits before any evaluation.
constexpr int stack_depth = 32;

// A cursor over one statement's text. The names belong to the constructor and are shared by all
// the statements, so a variable stored by one is found by the next under the same index.
struct reader
{
    const char *at;
    std::vector<std::string> *names;

    void spaces()
    {
        while (*at == ' ') at++;
    }
    // Names are only appended, so an index already written into a step stays valid.
    int variable(std::string const &name)
    {
        for (size_t i = 0; i < names->size(); i++)
            if ((*names)[i] == name) return static_cast<int>(i);
        names->push_back(name);
        return static_cast<int>(names->size() - 1);
    }
};

} // namespace

form_program::form_program(printed_polynomial const &p)
{
    zil::array<zil::real> values;
    // Keeps each literal's value and prints its index instead: the third one becomes "#2" and ends
    // up at index 2 of all three constant arrays.
    literal_writer const literal = [&](zil::real const &v) {
        values.push(v);
        return zil::String::format("#%lld", static_cast<long long>(values.m_count - 1));
    };
    zil::array<form_statement> const statements = form_statements(p, literal);
    // Each type's constant is rounded straight from the real value; going through a wider type
    // could round twice.
    for (zil::real const &v : values) {
        m_float.push(static_cast<float>(v));
        m_double.push(static_cast<double>(v));
        m_long_double.push(static_cast<long double>(v));
    }
    // x must come first: eval puts its argument at index 0.
    std::vector<std::string> names{"x"};
    // One expression into steps, by precedence: sums of products of primaries.
    std::function<void(reader &)> sum;
    // Captures sum by reference for the parentheses, so nothing may be read until sum is assigned
    // below.
    auto primary = [&](reader &r) {
        r.spaces();
        if (*r.at == '(') {
            r.at++;
            sum(r);
            r.spaces();
            zil_assert(*r.at == ')' && "a printed expression closes its parentheses");
            r.at++;
        } else if (*r.at == '#') {
            char *end;
            long k = strtol(r.at + 1, &end, 10);
            r.at = end;
            m_steps.push({op::constant, static_cast<int16_t>(k)});
        } else {
            const char *start = r.at;
            while (isalnum(static_cast<unsigned char>(*r.at)) || *r.at == '_') r.at++;
            zil_assert(r.at > start && "a printed expression reads variables and literals");
            m_steps.push({op::load, static_cast<int16_t>(r.variable(std::string(start, r.at)))});
        }
    };
    auto product = [&](reader &r) {
        primary(r);
        for (;;) {
            r.spaces();
            if (*r.at != '*') return;
            r.at++;
            primary(r);
            m_steps.push({op::multiply, 0});
        }
    };
    // Emits the operator after its right operand, which groups to the left: a - b + c becomes a,
    // b, subtract, c, add.
    sum = [&](reader &r) {
        product(r);
        for (;;) {
            r.spaces();
            if (*r.at != '+' && *r.at != '-') return;
            op const code = *r.at == '+' ? op::add : op::subtract;
            r.at++;
            product(r);
            m_steps.push({code, 0});
        }
    };
    for (form_statement const &s : statements) {
        reader r{s.value.c_str(), &names};
        sum(r);
        r.spaces();
        zil_assert(*r.at == 0 && "a printed expression is read to its end");
        // The result goes under "=", which primary cannot read as a name, so it cannot clash with
        // a printed variable.
        std::string const name = s.kind == form_statement::give ? "=" : s.name.c_str();
        m_result = r.variable(name);
        m_steps.push({op::store, static_cast<int16_t>(m_result)});
    }
    m_variables = static_cast<int>(names.size());
    zil_assert(m_variables <= stack_depth && "a printed function has few variables");
    // Replays the stack's height: a load or constant adds one, an operator takes two and leaves
    // one, a store takes one. For x * #0 + #1 it runs 1, 2, 1, 2, 1, then 0 after the store.
    int depth = 0;
    for (step const &s : m_steps) {
        depth += s.code == op::load || s.code == op::constant ? 1 : -1;
        zil_assert(depth < stack_depth && "a printed expression nests only a few deep");
    }
}

// Runs the steps on a stack of T, with the constants already rounded to T. A default-made program
// has no steps and gives back x.
template <class T> T form_program::eval(T x) const
{
    T const *constants = nullptr;
    if constexpr (std::is_same_v<T, float>) constants = m_float.m_data;
    if constexpr (std::is_same_v<T, double>) constants = m_double.m_data;
    if constexpr (std::is_same_v<T, long double>) constants = m_long_double.m_data;
    T variables[stack_depth];
    T stack[stack_depth];
    int top = 0;
    variables[0] = x;
    for (step const &s : m_steps) {
        switch (s.code) {
        case op::load:
            stack[top++] = variables[s.index];
            break;
        case op::constant:
            stack[top++] = constants[s.index];
            break;
        case op::add:
            // After the decrement stack[top] is the right operand and stack[top - 1] the left,
            // which matters for subtract.
            top--, stack[top - 1] = stack[top - 1] + stack[top];
            break;
        case op::subtract:
            top--, stack[top - 1] = stack[top - 1] - stack[top];
            break;
        case op::multiply:
            top--, stack[top - 1] = stack[top - 1] * stack[top];
            break;
        case op::store:
            variables[s.index] = stack[--top];
            break;
        }
    }
    return variables[m_result];
}

float form_program::run(float x) const { return eval(x); }
double form_program::run(double x) const { return eval(x); }
long double form_program::run(long double x) const { return eval(x); }
