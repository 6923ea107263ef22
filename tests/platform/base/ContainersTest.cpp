#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>

#include "platform/base/CArray.h"
#include "platform/base/CMapStringToString.h"
#include "platform/base/CStringArray.h"
#include "platform/base/CStringList.h"

namespace
{

// Shaped like the measuring points the programs keep in arrays: a grown element
// must come out fully default-constructed.
struct Point {
    CString name = u"001-01";
    int valid = 1;
    double distance = 200.0;
    static inline int alive = 0;
    Point() { ++alive; }
    Point(const Point& o) : name(o.name), valid(o.valid), distance(o.distance) { ++alive; }
    Point& operator=(const Point&) = default;
    ~Point() { --alive; }
};

// Runs f and reports whether it threw CInvalidArgException* (which it releases).
bool ThrowsInvalidArg(const std::function<void()>& f)
{
    try {
        f();
    } catch (CInvalidArgException* e) {
        e->Delete();
        return true;
    }
    return false;
}

} // namespace

TEST(CArray, GrowKeepsElementsAndDefaultConstructsNewOnes)
{
    {
        CArray<Point, const Point&> a;
        Point p;
        p.name = u"007-03";
        p.valid = 0;
        p.distance = 1.5;
        a.Add(p);
        a.SetSize(3);
        ASSERT_EQ(a.GetSize(), 3);
        EXPECT_EQ(a[0].name, u"007-03");
        EXPECT_EQ(a[0].distance, 1.5);
        for (int i = 1; i < 3; ++i) {
            EXPECT_EQ(a[i].name, u"001-01");
            EXPECT_EQ(a[i].valid, 1);
            EXPECT_EQ(a[i].distance, 200.0);
        }
        EXPECT_EQ(Point::alive, 4);
        a.SetSize(1);
        EXPECT_EQ(Point::alive, 2); // removed elements are destroyed
        EXPECT_EQ(a.GetUpperBound(), 0);
    }
    EXPECT_EQ(Point::alive, 0);
}

TEST(CArray, SetSizeZerosEveryGrownElementAndSetSizeForOverwriteKeepsTheOldOnes)
{
    struct Plain {
        int a;
        float b;
    };
    // Grown again within the same storage: the removed values must not come back.
    CArray<int, int> numbers;
    CArray<Plain> plains;
    numbers.SetSize(64);
    plains.SetSize(64);
    for (int i = 0; i < 64; ++i) {
        numbers[i] = i + 1;
        plains[i] = {i + 1, 2.5f};
    }
    numbers.SetSize(2);
    plains.SetSize(2);
    numbers.SetSize(64);
    plains.SetSize(64);
    EXPECT_EQ(numbers[1], 2);
    EXPECT_EQ(plains[1].a, 2);
    for (int i = 2; i < 64; ++i) {
        ASSERT_EQ(numbers[i], 0) << i;
        ASSERT_EQ(plains[i].a, 0) << i;
        ASSERT_EQ(plains[i].b, 0.0f) << i;
    }
    numbers.InsertAt(70, 9); // grows through SetSize as well
    EXPECT_EQ(numbers[69], 0);

    numbers.SetSizeForOverwrite(3);
    EXPECT_EQ(numbers.GetSize(), 3);
    EXPECT_EQ(numbers[1], 2);
    numbers.SetSizeForOverwrite(5);
    EXPECT_EQ(numbers.GetSize(), 5);
    EXPECT_EQ(numbers[0], 1);
    EXPECT_TRUE(ThrowsInvalidArg([&] { numbers.SetSizeForOverwrite(-1); }));

    // Elements with a constructor are constructed whatever the call.
    {
        CArray<Point, const Point&> points;
        points.SetSizeForOverwrite(2);
        EXPECT_EQ(points[1].name, u"001-01");
        EXPECT_EQ(points[1].distance, 200.0);
        EXPECT_EQ(Point::alive, 2);
    }
    EXPECT_EQ(Point::alive, 0);
}

TEST(CArray, InsertRemoveKeepOrder)
{
    CArray<int, int> a;
    for (int v : {1, 2, 3, 4})
        a.Add(v);
    a.InsertAt(0, 0); // queue front
    a.RemoveAt(2, 2);
    ASSERT_EQ(a.GetSize(), 3);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[1], 1);
    EXPECT_EQ(a[2], 4);
    a.InsertAt(5, 9); // past the end: grows with zeros first
    ASSERT_EQ(a.GetSize(), 6);
    EXPECT_EQ(a[3], 0);
    EXPECT_EQ(a[5], 9);

    CStringArray s;
    s.Add(u"a");
    s.Add(u"b");
    s.InsertAt(0, s[1], 2); // an element of the array itself
    EXPECT_EQ(s[0], u"b");
    EXPECT_EQ(s[1], u"b");
    EXPECT_EQ(s[2], u"a");
    EXPECT_EQ(s.Append(s), 4);
    EXPECT_EQ(s.GetSize(), 8);
    EXPECT_EQ(s[7], u"b");
}

TEST(CArray, NegativeSizeAndBadIndexThrow)
{
    CArray<int, int> a;
    a.SetSize(2);
    const std::function<void()> bad[] = {
        [&] { a.SetSize(-1); },     [&] { a.GetAt(2); },         [&] { a.GetAt(-1); },      [&] { a[2] = 1; },
        [&] { a.ElementAt(5); },    [&] { a.SetAt(2, 0); },      [&] { a.RemoveAt(1, 2); }, [&] { a.RemoveAt(-1); },
        [&] { a.InsertAt(-1, 0); }, [&] { a.SetAtGrow(-1, 0); },
    };
    for (std::size_t i = 0; i < std::size(bad); ++i)
        EXPECT_TRUE(ThrowsInvalidArg(bad[i])) << "case " << i;
    EXPECT_EQ(a.GetSize(), 2); // nothing changed
    EXPECT_FALSE(ThrowsInvalidArg([&] { a.RemoveAt(2, 0); }));
}

TEST(CArray, AllocationFailureThrowsMemoryException)
{
    CArray<std::int64_t, std::int64_t> a;
    bool caught = false;
    try {
        a.SetSize(INTPTR_MAX);
    }
    CATCH_OUT_OF_MEMORY({ caught = true; })
    EXPECT_TRUE(caught);
    EXPECT_EQ(a.GetSize(), 0);

    caught = false;
    try {
        throw std::bad_alloc();
    }
    CATCH_OUT_OF_MEMORY({ caught = true; })
    EXPECT_TRUE(caught);
}

TEST(CArray, CopiesAreIndependent)
{
    CStringArray a;
    a.Add(u"one");
    CStringArray b(a);
    CStringArray c;
    c = a;
    CStringArray d;
    d.Add(u"x");
    d.Copy(a);
    a[0] = u"changed";
    a.Add(u"two");
    for (const CStringArray* copy : {&b, &c, &d}) {
        ASSERT_EQ(copy->GetSize(), 1);
        EXPECT_EQ(copy->GetAt(0), u"one");
    }
    CPtrArray p;
    int x = 0;
    p.Add(&x);
    EXPECT_EQ(p[0], &x);
}

TEST(CStringList, WalkInsertRemove)
{
    CStringList list;
    list.AddTail(u"b");
    list.AddTail(u"c");
    list.AddHead(u"a");
    POSITION c = list.Find(u"c");
    list.InsertBefore(c, u"b2");
    std::u16string walked;
    for (POSITION pos = list.GetHeadPosition(); pos != NULL;)
        walked += list.GetNext(pos).Str();
    EXPECT_EQ(walked, u"abb2c");
    EXPECT_EQ(list.GetCount(), 4);
    list.RemoveAt(c);
    EXPECT_EQ(list.GetTail(), u"b2");
    EXPECT_TRUE(ThrowsInvalidArg([&] { list.GetAt(c); })); // stale position
    POSITION none = nullptr;
    EXPECT_TRUE(ThrowsInvalidArg([&] { list.GetNext(none); }));
    EXPECT_EQ(list.FindIndex(1), list.Find(u"b"));
    CStringList copy(list);
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_TRUE(ThrowsInvalidArg([&] { list.RemoveHead(); }));
    EXPECT_EQ(copy.GetCount(), 3);
    EXPECT_EQ(copy.RemoveHead(), u"a");
}

TEST(CMapStringToString, SetLookupRemove)
{
    CMapStringToString map;
    EXPECT_EQ(map.GetHashTableSize(), 17u);
    map.SetAt(u"Key", u"1");
    map.SetAt(u"Key", u"2");
    map[u"other"] = u"3";
    CString v = u"untouched";
    EXPECT_FALSE(map.Lookup(u"key", v)); // keys are case-sensitive
    EXPECT_EQ(v, u"untouched");
    ASSERT_TRUE(map.Lookup(u"Key", v));
    EXPECT_EQ(v, u"2");
    EXPECT_EQ(map.GetCount(), 2);
    EXPECT_TRUE(map.RemoveKey(u"Key"));
    EXPECT_FALSE(map.RemoveKey(u"Key"));
    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
}
