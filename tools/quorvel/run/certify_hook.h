// Proven figures of the printed function, for --certify and --certificate. The proofs need
// Arb, which Debian ships as shared libraries only, so the static tool does not link them: a
// second executable, quorvel-certify, is the same front end with the proof layer linked, and
// it sets `run_certifier` before the run. In the static tool the pointer stays null and the
// front end hands a run that asks for proofs to quorvel-certify.
#pragma once

#include "engine/problem.h"
#include "formats/output_type.h"
#include "output/json_result.h"
#include "output/printed_forms.h"

#include "zil/base/string.h"
#include "zil/math/real.h"

#include <functional>
#include <string>

struct certify_request
{
    minimax_problem const *problem = nullptr;
    minimax_result const *result = nullptr;
    printed_polynomial const *printed = nullptr;
    // A rational function printed as p / q: printed is p, this q (both by Horner's rule).
    printed_polynomial const *denominator = nullptr;
    output_type type = double_output;
    bool relative = false;
    bool script = false; // --certificate: the Gappa script too
    zil::real stated;    // the maximum error as printed the run states
    // The form the evaluation warning's advice names, when not the printed one: its
    // evaluation is certified too, for the advice's figure.
    printed_polynomial const *other = nullptr;
    // The run's workers, for the proof's cells; empty: the proof runs on this thread alone.
    std::function<void(int count, std::function<void(int)> const &task)> parallel;
};

struct certify_answer
{
    // False where the proof cannot be run at all (f or g not an expression of the language).
    bool ran = false;
    std::string line; // the header line, without comment marks
    certified_figures figures;
    std::string script; // the Gappa script with --certificate
    // Where the proven upper bound exceeds the stated maximum by more than its own width, or
    // the error may be unbounded: the run's figure is contradicted, near `at`.
    enum class verdict { agrees, exceeded, unbounded } verdict = verdict::agrees;
    zil::real at;
    // The certified evaluation bounds of the printed form and of `other`, in the error's own
    // terms (absolute without a weight, relative where the weight is f), for the warning and
    // its advice in place of the sampled running bounds; the marker where none is proven in
    // those terms (a weight other than f, a p that may vanish).
    zil::real evaluation, other_evaluation;
};

using certifier = certify_answer (*)(certify_request const &);
extern certifier run_certifier;
