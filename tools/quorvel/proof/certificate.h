// Both proofs of a printed polynomial in one value, for the run to report: the certified
// enclosure of its error as printed, the certified evaluation error of its code in the type,
// and their sum, the error of the computed function against f.
#pragma once

#include "proof/certified_error.h"
#include "proof/evaluation_error.h"

#include "formats/output_type.h"

#include <string>

namespace proof {

struct certificate
{
    certified_error error;
    evaluation_bound evaluation;
    // |computed - f| (absolute), or |computed - f| / |f| where the weight is f itself, and the
    // latter in units in the last place of f(x) (at most the relative total times
    // 2^precision); the marker when either proof failed or where it has no meaning.
    zil::real total;
    zil::real total_ulps;
};

// `relative`: the weight g is f itself, so the error's figures are relative ones.
certificate certify_printed(certify_problem const &problem, output_type const &type, bool relative,
                            certify_settings const &settings = {});

// The totals of a certificate whose two proofs are made: |computed - f| from both, relative
// where the error is (the marker where a proof failed or p may vanish).
void add_totals(certificate &c, output_type const &type, bool relative);

// One line for the header: "Certified: error as printed <= 3.90656e-4, evaluation in double
// <= 2.7e-16 (1.2 ulp); proved over 38 cells", or "Certified: no; <reason> near x = <where>".
std::string certified_line(certificate const &c, output_type const &type);

} // namespace proof
