/*
 * Exercises a fixed-size cache of type-erased values in which a key's functor runs when the key is
 * first asked for and stores its results back into the cache instead of returning them. Tests fill
 * keys directly or through functors, then read them with GetValue or with the typed getters
 * GetWebDataItem and GetWebDataItemPtr. They tell apart a stored value, a key settled as empty,
 * which reads as null, and a key still to be computed. Run counters show whether a read started a
 * functor or was answered from the cache. Errors are compared by their full text, so the wording
 * and the key number in it are pinned too.
 */
#include "web_analysis/utils/data_cacher.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "testing/web_analysis/error_of.h"
#include "web_analysis/web_data_getters.h"

namespace {

using web_analysis::GetWebDataItem;
using web_analysis::GetWebDataItemPtr;
using web_analysis::WebDataItem;
using web_testing::ErrorOf;
using Cache = web_analysis::utils::DataCacherFixed<WebDataItem>;

// The cache below has three slots, so the valid keys are 0 to 2. The same numbers appear in the
// error texts: a failure on kSecond says "key: 1".
constexpr WebDataItem kFirst = static_cast<WebDataItem>(0);
constexpr WebDataItem kSecond = static_cast<WebDataItem>(1);
constexpr WebDataItem kThird = static_cast<WebDataItem>(2);

// A three-key cache whose functor for kFirst is set by the test, counting its runs.
class DataCacherTest : public testing::Test {
 protected:
  // The count goes up before the body runs, so a body that throws is still counted, and a body can
  // read runs as the number of its own run, starting at 1.
  void SetFirst(std::function<void()> body) {
    cache.SetCalculationFunctor({kFirst}, [this, body] {
      ++runs;
      body();
    });
  }

  Cache cache{3};
  int runs = 0;
};

TEST_F(DataCacherTest, KeysOutOfRangeAreRefusedEverywhere) {
  // Equal to the size of the cache, so it is the first key past the end and would slip through a
  // check that is off by one.
  const WebDataItem tooBig = static_cast<WebDataItem>(3);
  const std::string expected = "The key is too big: 3";
  EXPECT_EQ(ErrorOf([&] { cache.GetValue(tooBig); }), expected);
  EXPECT_EQ(ErrorOf([&] { cache.HasValue(tooBig); }), expected);
  EXPECT_EQ(ErrorOf([&] { cache.SetValue(tooBig, boost::any(1)); }), expected);
  // The valid key comes first in the list. If keys were registered one by one before the bad one
  // was noticed, kFirst would keep the empty functor and the next check would not get its error.
  EXPECT_EQ(ErrorOf([&] { cache.SetCalculationFunctor({kFirst, tooBig}, [] {}); }), expected);
  EXPECT_EQ(ErrorOf([&] { cache.GetValue(kFirst); }),
            "There is no calculation functor for key: 0");  // nothing was registered
}

TEST_F(DataCacherTest, ComputesOnceOnFirstRequest) {
  SetFirst([this] { cache.SetValue(kFirst, boost::any(std::string("value"))); });
  // Asking whether a value is there must not start the computation; the zero count below shows it.
  EXPECT_FALSE(cache.HasValue(kFirst));
  EXPECT_EQ(runs, 0);
  const boost::any* value = cache.GetValue(kFirst);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(boost::any_cast<std::string>(*value), "value");
  // The same address means that the second read hands out the stored object, not a fresh or copied
  // one.
  EXPECT_EQ(cache.GetValue(kFirst), value);
  EXPECT_TRUE(cache.HasValue(kFirst));
  EXPECT_EQ(runs, 1);
}

TEST_F(DataCacherTest, AKeyWithoutFunctorStaysFillable) {
  EXPECT_EQ(ErrorOf([&] { cache.GetValue(kSecond); }),
            "There is no calculation functor for key: 1");
  // The failed request must not settle the key: it still has no value, and a later SetValue makes
  // it readable.
  EXPECT_FALSE(cache.HasValue(kSecond));
  cache.SetValue(kSecond, boost::any(5));
  EXPECT_EQ(GetWebDataItem<int>(cache, kSecond), 5);
}

// The request that runs the functor passes its exception on. After that the key counts as settled
// without a value, so later reads give null and the functor is not run again.
TEST_F(DataCacherTest, AFailedComputationStaysMissing) {
  SetFirst([this] {
    cache.SetValue(kSecond, boost::any(7));  // stored before the failure: kept
    throw std::invalid_argument("broken page");
  });
  // The inner catch checks the message and rethrows, so that EXPECT_THROW can check the type of
  // the same exception.
  EXPECT_THROW(
      {
        try {
          cache.GetValue(kFirst);
        } catch (const std::invalid_argument& error) {
          EXPECT_STREQ(error.what(), "broken page");
          throw;
        }
      },
      std::invalid_argument);
  EXPECT_EQ(cache.GetValue(kFirst), nullptr);
  // For a missing value the pointer getter returns null, while GetWebDataItem throws.
  EXPECT_EQ(GetWebDataItemPtr<int>(cache, kFirst), nullptr);
  EXPECT_EQ(ErrorOf([&] { GetWebDataItem<int>(cache, kFirst); }), "Missing value for key: 0");
  EXPECT_EQ(GetWebDataItem<int>(cache, kSecond), 7);
  EXPECT_EQ(runs, 1);
}

// Running out of memory is treated unlike other failures: the key stays uncomputed and the next
// request tries again. Run 1 throws, run 2 sees runs == 2 and stores 3.
TEST_F(DataCacherTest, AComputationOutOfMemoryRunsAgain) {
  SetFirst([this] {
    if (runs == 1) throw std::bad_alloc();
    cache.SetValue(kFirst, boost::any(3));
  });
  EXPECT_THROW(cache.GetValue(kFirst), std::bad_alloc);
  EXPECT_FALSE(cache.IsComputed(kFirst));
  EXPECT_EQ(GetWebDataItem<int>(cache, kFirst), 3);
  EXPECT_EQ(runs, 2);
}

TEST_F(DataCacherTest, AFunctorThatStoresNothingOrAsksForItsOwnKeyRunsOnce) {
  // A non-null dummy address that is never dereferenced. Only the nested GetValue can turn it into
  // null, which proves that the call returned, and returned null, instead of recursing into the
  // functor.
  const boost::any* inner = reinterpret_cast<const boost::any*>(1);
  SetFirst([&] { inner = cache.GetValue(kFirst); });
  EXPECT_EQ(cache.GetValue(kFirst), nullptr);
  EXPECT_EQ(cache.GetValue(kFirst), nullptr);
  EXPECT_EQ(inner, nullptr);
  EXPECT_EQ(runs, 1);
}

TEST_F(DataCacherTest, SetValueReplacesOrMarksEmpty) {
  // The functor fails the test if it runs at all: a value set by hand, even an empty one, settles
  // the key. HasValue is then false, yet GetValue returns null without computing.
  SetFirst([] { FAIL() << "functor must not run"; });
  boost::any empty;
  cache.SetValue(kFirst, std::move(empty));
  EXPECT_FALSE(cache.HasValue(kFirst));
  EXPECT_EQ(cache.GetValue(kFirst), nullptr);

  boost::any one(1);
  cache.SetValue(kFirst, std::move(one));
  // The source is left empty because its content was moved into the cache, not copied.
  EXPECT_TRUE(one.empty());
  cache.SetValue(kFirst, boost::any(2));
  EXPECT_EQ(GetWebDataItem<int>(cache, kFirst), 2);
  EXPECT_EQ(runs, 0);
}

TEST_F(DataCacherTest, OneFunctorForSeveralKeys) {
  int shared = 0;
  cache.SetCalculationFunctor({kSecond, kThird}, [&] {
    ++shared;
    cache.SetValue(kSecond, boost::any(2));
    cache.SetValue(kThird, boost::any(3));
  });
  // Asking for the third key runs the functor, which fills both keys, so the second one is then
  // read without another run.
  EXPECT_EQ(GetWebDataItem<int>(cache, kThird), 3);
  EXPECT_EQ(GetWebDataItem<int>(cache, kSecond), 2);
  EXPECT_EQ(shared, 1);
}

// Run 1 stores "run 1" for the second key and throws, which settles only the key that was asked
// for. Reading the third key starts run 2, where StoreIfEmpty finds the second key filled and
// leaves it alone. Pointers handed out after run 1 therefore stay valid and keep their content.
TEST_F(DataCacherTest, AMultiKeyFunctorRunAgainKeepsWhatItStoredBefore) {
  int shared = 0;
  cache.SetCalculationFunctor({kSecond, kThird}, [&] {
    ++shared;
    cache.StoreIfEmpty(kSecond, boost::any(std::string("run ") + std::to_string(shared)));
    if (shared == 1) throw std::runtime_error("failed before the third key");
    cache.StoreIfEmpty(kThird, boost::any(3));
  });
  EXPECT_EQ(ErrorOf([&] { cache.GetValue(kSecond); }), "failed before the third key");
  const std::string* first = GetWebDataItemPtr<std::string>(cache, kSecond);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetWebDataItem<int>(cache, kThird), 3);  // runs the functor again
  EXPECT_EQ(shared, 2);
  EXPECT_EQ(GetWebDataItemPtr<std::string>(cache, kSecond), first);
  EXPECT_EQ(*first, "run 1");
}

TEST_F(DataCacherTest, WrongTypeIsABadCast) {
  cache.SetValue(kThird, boost::any(std::string("text")));
  // Null from the pointer getter means a missing value only; a value of another type is an error
  // that names the key, and the value stays readable as its real type.
  EXPECT_EQ(ErrorOf([&] { GetWebDataItemPtr<int>(cache, kThird); }),
            std::string("Bad cast for key: 2, message: ") + boost::bad_any_cast().what());
  EXPECT_EQ(GetWebDataItem<std::string>(cache, kThird), "text");
}

TEST_F(DataCacherTest, MoveOnlyValuesAreHeldThroughTheirWrapper) {
  // boost::any accepts only copyable types, so a unique_ptr needs the wrapper. The getter is still
  // asked for the unique_ptr itself.
  cache.SetValue(kThird, web_analysis::utils::MakeItemValue(std::make_unique<int>(9)));
  EXPECT_EQ(*GetWebDataItem<std::unique_ptr<int>>(cache, kThird), 9);
  EXPECT_THROW(GetWebDataItem<int>(cache, kThird), std::runtime_error);
}

// A shared value reads as its type, is the very object the other owners hold, and stays alive
// with the cache after they let go of it.
TEST_F(DataCacherTest, SharedValuesReadAsTheirType) {
  auto text = std::make_shared<const std::string>("shared text");
  const std::string* held = text.get();
  cache.SetValue(kThird, web_analysis::utils::MakeSharedItemValue(std::move(text)));
  // Equal addresses show that the getter reaches through the shared pointer to the one string and
  // makes no copy.
  EXPECT_EQ(&GetWebDataItem<std::string>(cache, kThird), held);
  EXPECT_EQ(GetWebDataItem<std::string>(cache, kThird), "shared text");
  EXPECT_EQ(ErrorOf([&] { GetWebDataItemPtr<int>(cache, kThird); }),
            std::string("Bad cast for key: 2, message: ") + boost::bad_any_cast().what());
  const auto* shared = web_analysis::utils::SharedItemCast<std::string>(*cache.GetValue(kThird));
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->get(), held);
  cache.SetValue(kSecond, boost::any(std::string("plain")));
  // A string stored directly has no shared owner to hand out, so the cast gives null instead of
  // failing.
  EXPECT_EQ(web_analysis::utils::SharedItemCast<std::string>(*cache.GetValue(kSecond)), nullptr);
}

}  // namespace
