// Worker threads for the searches over representable coefficients: the re-solves and walks
// they try side by side are independent of one another, and each search takes their results
// in the order a single thread would, so the choice does not depend on the threads.
#pragma once

#include <functional>

namespace rounding {

// Runs task(0) ... task(count - 1), on the workers where they are free, else here in order
// (another thread's search holds them, or a task of this one asks again).
void run_side_by_side(int count, std::function<void(int)> const &task);

// How many tasks a search may hand run_side_by_side at once from here and work out ahead of
// need: 1 where they would run in order, or where there are no more than two processors.
int side_by_side_width();

} // namespace rounding
