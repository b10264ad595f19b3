// The generic vector: growth rules, block operations and removal.
#include "toolkit/vector.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Copies the items out as ints, so it fits only vectors created with an item size of sizeof(int).
// The copy is independent of the vector and outlives vector_delete.
std::vector<int> Contents(const vector_t* v)
{
    const int* items = (const int*)v->items;
    return std::vector<int>(items, items + v->size);
}

// Pushes the values one at a time, so the capacity follows the doubling rule: 3 values leave room
// for 4, and 5 leave room for 8. Capacity checks in the tests below count on this. The caller
// deletes the vector.
vector_t* MakeVector(std::initializer_list<int> values)
{
    vector_t* v = vector_new(sizeof(int));
    for (int value : values) vector_push_back(v, &value);
    return v;
}

TEST(ToolkitVector, NewVectorHoldsRoomForOneItem)
{
    vector_t* v = vector_new(sizeof(double));
    EXPECT_EQ(vector_capacity(v), 1u);
    EXPECT_EQ(vector_size(v), 0u);
    EXPECT_EQ(v->item_size, sizeof(double));
    EXPECT_TRUE(vector_empty(v));
    vector_delete(v);
}

TEST(ToolkitVector, SingleInsertionsDoubleTheCapacityWhenFull)
{
    // Capacity after each push. It changes only when the vector was already full, at the 2nd, 3rd,
    // 5th and 9th items.
    const size_t expected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    vector_t* v = vector_new(sizeof(int));
    for (int i = 0; i < 9; ++i) {
        vector_push_back(v, &i);
        EXPECT_EQ(vector_capacity(v), expected[i]) << "after " << i + 1 << " items";
    }
    EXPECT_EQ(Contents(v), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    vector_delete(v);
}

TEST(ToolkitVector, BlockAppendReservesExactlyThenSingleInsertionDoubles)
{
    const int five[] = {10, 11, 12, 13, 14};
    vector_t* v = vector_new(sizeof(int));
    // The block needs 5 places and the new vector has 1, so the capacity becomes 5, not the 8 that
    // repeated doubling would give. The next single push then doubles 5 to 10.
    vector_push_back_data(v, five, 5);
    EXPECT_EQ(vector_capacity(v), 5u);
    int six = 15;
    vector_push_back(v, &six);
    EXPECT_EQ(vector_capacity(v), 10u);
    EXPECT_EQ(Contents(v), (std::vector<int>{10, 11, 12, 13, 14, 15}));
    vector_delete(v);
}

TEST(ToolkitVector, ClearKeepsTheStorage)
{
    vector_t* v = MakeVector({1, 2, 3, 4, 5});
    // Kept to show that refilling after the clear uses the same memory block.
    void* storage = v->items;
    vector_clear(v);
    EXPECT_EQ(vector_size(v), 0u);
    EXPECT_EQ(vector_capacity(v), 8u);
    for (int i = 0; i < 8; ++i) vector_push_back(v, &i);
    EXPECT_EQ(vector_capacity(v), 8u);
    EXPECT_EQ(v->items, storage);
    vector_delete(v);
}

// One erase from {0, 1, 2, 3, 4}. The range is half open: `first` goes, `last` stays, and `left`
// is what remains.
struct EraseCase {
    size_t first, last;
    std::vector<int> left;
};

TEST(ToolkitVector, EraseRangeMovesTheTailDownAndKeepsCapacity)
{
    const EraseCase cases[] = {
        {0, 1, {1, 2, 3, 4}},  // head
        {4, 5, {0, 1, 2, 3}},  // last item
        {1, 3, {0, 3, 4}},     // middle
        {2, 5, {0, 1}},        // tail up to size
        {0, 5, {}},            // everything
    };
    for (const EraseCase& c : cases) {
        vector_t* v = MakeVector({0, 1, 2, 3, 4});
        vector_erase_range(v, c.first, c.last);
        EXPECT_EQ(Contents(v), c.left) << "erase " << c.first << ".." << c.last;
        // Five single pushes had grown the capacity to 8, and erasing gives none of it back, even
        // when no item is left.
        EXPECT_EQ(vector_capacity(v), 8u);
        vector_delete(v);
    }
    vector_t* v = MakeVector({0, 1, 2});
    vector_erase(v, 1);
    EXPECT_EQ(Contents(v), (std::vector<int>{0, 2}));
    vector_delete(v);
}

TEST(ToolkitVector, InsertAtStartMiddleAndEnd)
{
    vector_t* v = MakeVector({1, 2, 3});
    int value = 0;
    vector_insert(v, 0, &value);
    EXPECT_EQ(Contents(v), (std::vector<int>{0, 1, 2, 3}));
    value = 9;
    vector_insert(v, vector_size(v), &value);
    EXPECT_EQ(Contents(v), (std::vector<int>{0, 1, 2, 3, 9}));

    const int block[] = {7, 8};
    vector_insert_data(v, 2, block, 2);
    EXPECT_EQ(Contents(v), (std::vector<int>{0, 1, 7, 8, 2, 3, 9}));
    // 5 items plus 2 make 7, which still fits the 8 places reached by doubling from 4.
    EXPECT_EQ(vector_capacity(v), 8u);
    vector_insert_data(v, 0, block, 2);  // needs 9: reserved exactly
    EXPECT_EQ(vector_capacity(v), 9u);
    vector_insert_data(v, vector_size(v), block, 1);  // at size: appends
    EXPECT_EQ(Contents(v), (std::vector<int>{7, 8, 0, 1, 7, 8, 2, 3, 9, 7}));
    vector_delete(v);
}

TEST(ToolkitVector, ReserveResizeAndShrink)
{
    vector_t* v = MakeVector({1, 2, 3});
    vector_reserve(v, 2);  // not above capacity: nothing changes
    EXPECT_EQ(vector_capacity(v), 4u);
    // A reservation is taken literally: 6, not rounded up to a power of two.
    vector_reserve(v, 6);
    EXPECT_EQ(vector_capacity(v), 6u);

    vector_resize(v, 2);  // only truncates
    EXPECT_EQ(Contents(v), (std::vector<int>{1, 2}));
    EXPECT_EQ(vector_capacity(v), 6u);
    vector_resize(v, 10);  // grows to exactly the count
    EXPECT_EQ(vector_size(v), 10u);
    EXPECT_EQ(vector_capacity(v), 10u);
    // Growing must carry the old items over. The values of the 8 added items are not checked.
    EXPECT_EQ(*(const int*)vector_get(v, 1), 2);

    vector_resize(v, 3);
    vector_shrink(v);
    EXPECT_EQ(vector_capacity(v), 3u);
    EXPECT_EQ(vector_size(v), 3u);
    EXPECT_EQ(*(const int*)vector_get(v, 1), 2);
    vector_delete(v);
}

TEST(ToolkitVector, InsertionAfterShrinkingToNothingMakesRoom)
{
    vector_t* v = MakeVector({1, 2});
    vector_clear(v);
    // With no items left, shrinking brings the capacity down to 0. Doubling 0 would stay at 0, so
    // the next push has to start again from 1.
    vector_shrink(v);
    EXPECT_EQ(vector_capacity(v), 0u);
    int value = 5;
    vector_push_back(v, &value);
    EXPECT_EQ(vector_capacity(v), 1u);
    vector_push_back(v, &value);
    EXPECT_EQ(vector_capacity(v), 2u);
    EXPECT_EQ(Contents(v), (std::vector<int>{5, 5}));
    vector_delete(v);
}

TEST(ToolkitVector, ItemsCopiedFromTheVectorItselfSurviveGrowth)
{
    vector_t* v = MakeVector({1, 2, 3, 4});  // full: the next push moves the storage
    // The source pointer lies inside the storage that the push replaces, so the item must be
    // copied correctly despite the move. This gives {1, 2, 3, 4, 1}.
    vector_push_back(v, vector_get(v, 0));
    // There is room here, but opening the gap at 0 shifts the source item as well. The 4 must
    // still arrive: {4, 1, 2, 3, 4, 1}.
    vector_insert(v, 0, vector_get(v, 3));
    // 6 items plus 3 exceed the capacity of 8, so a whole block is read from storage that has to
    // grow.
    vector_push_back_data(v, vector_get(v, 1), 3);
    EXPECT_EQ(Contents(v), (std::vector<int>{4, 1, 2, 3, 4, 1, 1, 2, 3}));
    vector_delete(v);
}

// Shared by both comparison functions, so a test sets it to 0 before counting.
int compare_calls = 0;
int CompareInts(const void* a, const void* b)
{
    ++compare_calls;
    // Negative, zero or positive, as a sort comparison needs. The small values used here cannot
    // overflow the subtraction.
    return *(const int*)a - *(const int*)b;
}

// Orders nothing: records that the searched item comes first.
int SearchedFirst(const void* a, const void* b)
{
    ++compare_calls;
    // Gives a match only for 100 on the left and 7 on the right; with the arguments swapped
    // nothing would match.
    return (*(const int*)a == 100 && *(const int*)b == 7) ? 0 : 1;
}

TEST(ToolkitVector, ContainsPassesTheItemFirstAndStopsAtTheFirstMatch)
{
    vector_t* v = MakeVector({3, 7, 7, 9});
    int searched = 100;
    compare_calls = 0;
    EXPECT_EQ(vector_contains(v, &searched, SearchedFirst), 1);
    // One call for the 3 and one for the first 7. A scan that went on after the match would count
    // more.
    EXPECT_EQ(compare_calls, 2);

    int missing = 4;
    EXPECT_EQ(vector_contains(v, &missing, CompareInts), 0);
    vector_delete(v);
}

TEST(ToolkitVector, SortFrontBackSetAndPop)
{
    vector_t* v = MakeVector({5, 1, 4, 2, 3});
    vector_sort(v, CompareInts);
    EXPECT_EQ(Contents(v), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(*(const int*)vector_front(v), 1);
    EXPECT_EQ(*(const int*)vector_back(v), 5);
    int value = 42;
    vector_set(v, 2, &value);
    vector_pop_back(v);
    EXPECT_EQ(Contents(v), (std::vector<int>{1, 2, 42, 4}));
    vector_delete(v);
}

}  // namespace
