// Helpers of the tests that compile the printed code and compare it with an exact evaluation:
// the text of a successful run, and the printed C retyped to __float128.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace printed_code {

// Standard output of quorvel -q with the arguments, after a GoogleTest failure when the run
// does not end with status 0.
std::string run(std::vector<std::string> const &args);

void replace_all(std::string &text, std::string const &from, std::string const &to);

// The printed C with its arithmetic in __float128, where a product or a sum rounds at 2^-113,
// far below any bound of evaluation in the printed type: in effect the printed function in exact
// arithmetic. Its fused multiply-adds call quad_fused(a, b, c), which the program defines.
std::string in_quad(std::string code);

// The pieces one after the other. GCC 12 warns falsely (-Wrestrict) of some chains of
// "literal" + string at -O2; this builds them by appending.
std::string joined(std::initializer_list<std::string> pieces);

// The evaluation bound the JSON document states for the same run.
double evaluation_bound(std::vector<std::string> const &args);

} // namespace printed_code
