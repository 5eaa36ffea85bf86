// The proven figures as a document writes them, shared by the single run's document and the
// table of pieces, whose pieces each carry the same object.
#pragma once

#include "output/json_result.h"

#include <nlohmann/json.hpp>

// Into an error object: "certified" with the enclosure, the evaluation bound, the total and
// the cells; or null with the reason and where (nothing where no proof was asked for).
void put_certified(nlohmann::ordered_json &errors, certified_figures const &c);
