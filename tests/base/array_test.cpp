// zil::array: the growth rule, removal from either end, deep copies and moves that hand over
// the storage, pushing an element of the array itself, and the index checks that end the process.
#include "zil/base/array.h"

#include <gtest/gtest.h>

#include <string>

using zil::array;

namespace {

// An element that counts how often it is copied and how many are alive.
struct counted
{
    // The counters are shared by all counted objects, so a test that checks them first sets them
    // to zero.
    static inline int copies = 0;
    static inline int alive = 0;
    int value;

    counted(int v) : value(v) { alive++; }
    counted(counted const &other) : value(other.value)
    {
        copies++;
        alive++;
    }
    // Counts a new live object but no copy. The moved-from source still runs its own destructor,
    // so alive balances only if both are counted.
    counted(counted &&other) noexcept : value(other.value) { alive++; }
    // Assignment overwrites an object that is already alive, so only copies changes.
    counted &operator=(counted const &other)
    {
        copies++;
        value = other.value;
        return *this;
    }
    counted &operator=(counted &&other) noexcept
    {
        value = other.value;
        return *this;
    }
    ~counted() { alive--; }
};

// Pushes temporaries, so that copies stays at zero as long as push and growth move their elements.
// Each temporary is destroyed at once, which leaves alive at n for the returned array.
array<counted> counted_array(int n)
{
    array<counted> a;
    for (int i = 0; i < n; i++) a.push(counted(i));
    return a;
}

} // namespace

TEST(array_push, grows_by_thirteen_eighths_plus_eight)
{
    array<int> a;
    EXPECT_EQ(a.m_reserved, 0);
    EXPECT_EQ(a.m_data, nullptr);
    // Each capacity is the previous one times 13/8, rounded down, plus 8: 0 gives 8, 8 gives 13 +
    // 8 = 21, 21 gives 34 + 8 = 42, and 365 gives 593 + 8 = 601.
    const int64_t expected[] = {8, 21, 42, 76, 131, 220, 365, 601};
    int next = 0;
    int64_t seen = 0;
    // The last push fills the eighth capacity exactly, so a ninth growth would be an error.
    for (int i = 0; i < 601; i++) {
        a.push(i);
        if (a.m_reserved != seen) {
            seen = a.m_reserved;
            // Stops the test before an unexpected extra growth reads past the end of expected.
            ASSERT_LT(next, 8);
            EXPECT_EQ(seen, expected[next]) << "after push number " << i + 1;
            next++;
        }
    }
    EXPECT_EQ(next, 8);
    for (int i = 0; i < 601; i++) ASSERT_EQ(a[i], i);
}

TEST(array_push, own_element_while_full_survives_reallocation)
{
    array<std::string> a;
    for (int i = 0; i < 8; i++) a.push("element " + std::to_string(i));
    ASSERT_EQ(a.m_count, a.m_reserved);
    // The first push must grow while its argument refers into the old storage, so the value has to
    // be taken before that storage is released. The second argument is evaluated after the first
    // push has returned, so a[3] already refers to the new storage.
    a.push(a[0]).push(a[3]);
    EXPECT_EQ(a.m_count, 10);
    EXPECT_EQ(a[8], "element 0");
    EXPECT_EQ(a[9], "element 3");
}

TEST(array_remove, shifts_down_and_counts_negative_positions_from_the_end)
{
    array<int> a;
    for (int i = 0; i < 6; i++) a.push(i);
    // Takes two elements from index 1: 0 1 2 3 4 5 becomes 0 3 4 5.
    a.remove(1, 2);
    ASSERT_EQ(a.m_count, 4);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[1], 3);
    EXPECT_EQ(a[3], 5);
    // With four elements left, -1 means index 3, and the count defaults to one.
    a.remove(-1);
    ASSERT_EQ(a.m_count, 3);
    EXPECT_EQ(a.last(), 4);
    a.remove(0, 0);
    EXPECT_EQ(a.m_count, 3);
}

TEST(array_pop, returns_last_and_empties)
{
    array<int> a;
    a.push(42);
    EXPECT_EQ(a.pop(), 42);
    EXPECT_EQ(a.m_count, 0);
}

TEST(array_resize, keeps_capacity_on_shrink_and_fills_on_growth)
{
    array<std::string> a;
    // Growing by resize reserves exactly the requested 3, not the 8 that a first push would give.
    a.resize(3, "x");
    EXPECT_EQ(a.m_reserved, 3);
    EXPECT_EQ(a[2], "x");
    a.resize(0);
    EXPECT_EQ(a.m_count, 0);
    EXPECT_EQ(a.m_reserved, 3);
}

TEST(array_clear, destroys_every_element_and_keeps_the_storage)
{
    counted::alive = 0;
    array<counted> a = counted_array(5);
    int64_t const reserved = a.m_reserved;
    counted const *storage = a.begin();
    a.clear();
    EXPECT_EQ(a.m_count, 0);
    // The array is still in scope here, so clear itself must have run the five destructors.
    EXPECT_EQ(counted::alive, 0);
    EXPECT_EQ(a.m_reserved, reserved);
    a.push(counted(7));
    EXPECT_EQ(a.begin(), storage);
    EXPECT_EQ(a[0].value, 7);
    a.clear();
    a.clear(); // an empty array stays empty
    EXPECT_EQ(a.m_count, 0);
    // The second clear must not destroy anything again, or alive would fall below zero.
    EXPECT_EQ(counted::alive, 0);
}

TEST(array_copy, is_deep_and_self_assignment_is_harmless)
{
    array<std::string> a;
    a.push("one").push("two");
    array<std::string> b(a);
    b[0] = "changed";
    EXPECT_EQ(a[0], "one");
    // The copy reserves just its two elements, although the pushes left the source with room for
    // 8.
    EXPECT_EQ(b.m_reserved, 2);
    array<std::string> &alias = a;
    a = alias;
    EXPECT_EQ(a.m_count, 2);
    EXPECT_EQ(a[1], "two");
}

TEST(array_move, construction_and_assignment_hand_over_the_storage_without_copies)
{
    counted::copies = counted::alive = 0;
    {
        array<counted> a = counted_array(30); // grows four times on the way
        counted *const storage = a.m_data;
        array<counted> b(std::move(a));
        EXPECT_EQ(b.m_data, storage);
        EXPECT_EQ(b.m_count, 30);
        EXPECT_EQ(b[29].value, 29);
        EXPECT_EQ(a.m_data, nullptr);
        EXPECT_EQ(a.m_count, 0);
        EXPECT_EQ(a.m_reserved, 0);

        array<counted> c = counted_array(3);
        c = std::move(b);
        EXPECT_EQ(c.m_data, storage);
        EXPECT_EQ(c.m_count, 30);
        EXPECT_EQ(b.m_data, nullptr);
        // The 30 elements moved as a block, so assignment adds none and must destroy the old
        // three.
        EXPECT_EQ(counted::alive, 30) << "the three elements c held are destroyed";

        array<counted> &alias = c;
        // Releasing the target's storage before noticing that both sides are the same object would
        // lose the elements.
        c = std::move(alias);
        EXPECT_EQ(c.m_data, storage);
        EXPECT_EQ(c[0].value, 0);

        // A moved-from array is empty and usable.
        b.push(counted(7));
        EXPECT_EQ(b.m_count, 1);
        EXPECT_EQ(b[0].value, 7);
    }
    // Checked after the block, when all three arrays are gone. Zero copies also proves that growth
    // moves elements.
    EXPECT_EQ(counted::copies, 0);
    EXPECT_EQ(counted::alive, 0);
}

TEST(array_move, pushing_an_element_of_the_full_array_itself_survives_reallocation)
{
    array<std::string> a;
    for (int i = 0; i < 8; i++) a.push("element " + std::to_string(i));
    ASSERT_EQ(a.m_count, a.m_reserved);
    // Only the new element is checked, since a moved-from string has an unspecified value.
    a.push(std::move(a[2]));
    EXPECT_EQ(a.m_count, 9);
    EXPECT_EQ(a[8], "element 2");
}

TEST(array_index, element_zero_of_an_empty_array_is_the_storage_pointer)
{
    array<int> a;
    a.reserve(4);
    // Index 0 is accepted with a size of 0 as long as storage exists, so the address of the data
    // can be taken.
    EXPECT_EQ(&a[0], a.m_data);
    a.push(1);
    a.resize(0);
    EXPECT_EQ(&a[0], a.m_data);
}

using array_death = testing::Test;

TEST(array_death, failed_checks_report_through_the_logger_and_end_abnormally)
{
    // The threadsafe style starts the test program again for each death check and runs this test
    // from its top, so the arrays are rebuilt in the child.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    array<int> a;
    a.push(1).push(2);
    EXPECT_DEATH(a[2], "^ERROR: assertion at .*zil/base/array.h:[0-9]+: cannot access index 2 "
                       "in array of size 2\n$");
    EXPECT_DEATH(a[-1], "cannot access index -1 in array of size 2\n$");
    // Removing two elements from index 1 would need a size of 3.
    EXPECT_DEATH(a.remove(1, 2), "cannot remove 2 elements at 1 in array of size 2\n$");
    EXPECT_DEATH(a.remove(0, -1), "assertion at .*: todelete >= 0\n$");
    EXPECT_DEATH(a.resize(-1), "assertion at .*: item_count >= 0\n$");
    array<int> empty;
    EXPECT_DEATH(empty.pop(), "assertion at .*: m_count > 0\n$");
    EXPECT_DEATH(empty.last(), "assertion at .*: m_count > 0\n$");
    // Without storage there is no element 0 to refer to, not even for its address.
    EXPECT_DEATH(empty[0], "cannot access index 0 in array of size 0\n$");
}
