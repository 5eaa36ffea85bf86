/*
 * Gets the printed code or its JSON report through one quiet run of the tool, and retypes C by
 * plain text substitution, without parsing it.
 */
#include "printed_code.h"

#include "cli_harness.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace printed_code {

std::string run(std::vector<std::string> const &args)
{
    std::vector<std::string> all = {"-q"};
    all.insert(all.end(), args.begin(), args.end());
    cli::result r = cli::run(all, 60);
    // Records a failure without stopping, so the output is still returned to the caller.
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return r.out;
}

void replace_all(std::string &text, std::string const &from, std::string const &to)
{
    // Resumes past the inserted text, so a replacement is never rescanned; `from` must not be
    // empty. In "fma(fma(", the second search starts at 11, the length of "quad_fused(".
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string in_quad(std::string code)
{
    replace_all(code, "#include <math.h>", "");
    for (const char *type : {"double ", "float ", "_Float16 "})
        replace_all(code, type, "__float128 ");
    replace_all(code, "fmaf(", "quad_fused(");
    replace_all(code, "fma(", "quad_fused(");
    return code;
}

std::string joined(std::initializer_list<std::string> pieces)
{
    std::string text;
    for (std::string const &p : pieces) text += p;
    return text;
}

double evaluation_bound(std::vector<std::string> const &args)
{
    std::vector<std::string> json = {"--format", "json"};
    json.insert(json.end(), args.begin(), args.end());
    nlohmann::json j = nlohmann::json::parse(run(json));
    // The bound is a JSON string, hence the conversion.
    return std::stod(j["error"]["evaluation_bound"].get<std::string>());
}

} // namespace printed_code
