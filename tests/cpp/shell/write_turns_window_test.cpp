// The pages of the origin write the saved records in turns held in IndexedDB.
// This engine keeps a page that is left in its back-forward cache, with every
// transaction it had open: a turn of that page must not hold the saves of the
// next. Runs under xvfb-run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../scratch_home.hpp"
#include "platform/application.hpp"
#include "probe/probe.hpp"
#include "real_page.hpp"
#include "write_counts.hpp"

using namespace vesmire;
using namespace vesmire::platform;
using namespace std::chrono_literals;
using real_page::loads;
using real_page::open_page;
using real_page::page;

namespace {

// Mended fault: the next page's saves waited until the page left showed again.
TEST(WriteTurns, APageLeftWhileItsTurnWaitsHoldsNoSaveOfTheNextAndWritesItsJobOnce) {
  auto home = use_scratch_home("write-turns-leave");
  std::optional<Window> opened = open_page("main", "/ganzhili/nian/2023.html", 1000, 700);
  ASSERT_TRUE(opened);
  Window& window = *opened;
  // A turn of this page waits (for seconds) for its copy of the storage to
  // show a count of writes that the database holds and no page wrote.
  ASSERT_EQ(page(window, "const { inTurn } = await import('/shared/write-turns.js');"
                         "await inTurn(window, localStorage, () => 0);" +
                             database_counts("1000000") +
                             "addEventListener('pageshow', (e) => { window.fromCache = e.persisted; });"
                             "window.ran = 0;"
                             "window.kept = inTurn(window, localStorage, () => { window.ran += 1; return 'kept'; });"
                             "return 1"),
            "1");
  int before = loads;
  page(window, "const a = document.createElement('a'); a.href = '../../shuoming.html'; document.body.append(a);"
               " a.click(); return 1");
  ASSERT_TRUE(pump_until([&] { return loads > before; }, LOAD_LIMIT));

  // The next page saves: its copy shows that count, so its turn need not wait.
  ScriptResult saved = run_page_function(window,
                                         "const { inTurn } = await import('/shared/write-turns.js');"
                                         "localStorage.setItem('sync.writes.v1', '1000000');"
                                         "return inTurn(window, localStorage, () => 'through')",
                                         SCRIPT_LIMIT);
  EXPECT_EQ(saved.value, "\"through\"") << "the save waited on the page left";

  // Back on the page left, the job it had waiting has run once: as the page was left, not again now.
  before = loads;
  page(window, "history.back(); return 1");
  ASSERT_TRUE(pump_until([&] { return loads > before; }, LOAD_LIMIT));
  EXPECT_EQ(page(window, "return [window.fromCache, await window.kept, window.ran]"), "[true,\"kept\",1]");
  remove_home(home);
}

}  // namespace
