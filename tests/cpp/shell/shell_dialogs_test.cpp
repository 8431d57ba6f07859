// The shell's own dialog texts, the network failure sentences, the
// download report and when a page whose engine ended is loaded again,
// without a display.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/network_error.hpp"
#include "base/system_failure.hpp"
#include "base/script_flag.hpp"
#include "fake_app.hpp"
#include "main/downloads.hpp"
#include "main/main_window.hpp"
#include "main/shell_dialogs.hpp"
#include "platform/dialog.hpp"

using namespace vesmire;
using platform::PageDialog;

namespace {

// The text functions take no script argument; they read TRADITIONAL, shared by the whole process,
// at each call. It goes back to 0 on both sides of a test, so neither an earlier test nor one that
// stops at a failed check can change the wording another test expects. The aliases below share
// this reset and differ only in the suite name they give.
struct ScriptReset : testing::Test {
  void SetUp() override { TRADITIONAL = 0; }
  void TearDown() override { TRADITIONAL = 0; }
};

using PageDialogs = ScriptReset;
using NetworkFailure = ScriptReset;
using SystemFailure = ScriptReset;
using NoticeButtons = ScriptReset;

}  // namespace

// Builds each kind of dialog once per script and compares it field by field. An alert must have no
// decline label, which leaves it a single button.
TEST_F(PageDialogs, TitledWithTheProgramAndLabelledInThePageScript) {
  struct Case {
    PageDialog::Kind kind;
    bool traditional;
    std::string text;
    std::optional<std::string> accept, decline;
  };
  // The BeforeUnload and Print rows use words of their own on the accept button, while 取消 is
  // written the same in both scripts.
  const Case cases[] = {
      {PageDialog::Kind::Alert, false, "页面的话", "确定", std::nullopt},
      {PageDialog::Kind::Alert, true, "页面的话", "確定", std::nullopt},
      {PageDialog::Kind::Confirm, false, "页面的话", "确定", "取消"},
      {PageDialog::Kind::Confirm, true, "页面的话", "確定", "取消"},
      {PageDialog::Kind::BeforeUnload, false, "要离开这一页吗？还没保存的内容会丢失。", "离开此页", "留在此页"},
      {PageDialog::Kind::BeforeUnload, true, "要離開這一頁嗎？還沒儲存的內容會遺失。", "離開此頁", "留在此頁"},
      {PageDialog::Kind::Prompt, false, "页面的话", "确定", "取消"},
      {PageDialog::Kind::Prompt, true, "页面的话", "確定", "取消"},
      {PageDialog::Kind::Print, false, "", "打印", "取消"},
      {PageDialog::Kind::Print, true, "", "列印", "取消"},
  };
  for (const auto& c : cases) {
    // This has to come before page_dialog, which picks its labels from the flag as it runs.
    TRADITIONAL = c.traditional;
    // These two kinds are passed an empty text. The leave question must then come back with the
    // shell's sentence, while the print dialog's text stays empty.
    const bool own_text = c.kind == PageDialog::Kind::BeforeUnload || c.kind == PageDialog::Kind::Print;
    // The 0 says that the page has shown no dialog before this one. The answer 甲子 is passed for
    // every kind, so the entry check below also proves that kinds other than Prompt drop it.
    platform::MessageDialog shown = page_dialog({c.kind, own_text ? "" : "页面的话", 0, "甲子"});
    EXPECT_EQ(shown.title, "Vesmire");
    EXPECT_EQ(shown.text, c.text);
    EXPECT_EQ(shown.accept_label, c.accept);
    EXPECT_EQ(shown.decline_label, c.decline);
    // Only a prompt has a text field, holding the page's first answer.
    EXPECT_EQ(shown.entry, c.kind == PageDialog::Kind::Prompt ? std::optional<std::string>("甲子") : std::nullopt);
  }
}

// A notice arrives ready made as the last field, and the empty page text beside it must not
// replace its own. What page_dialog adds is the accept label and, once the page has shown enough
// dialogs, the offer to stop them.
TEST_F(PageDialogs, ANoticeThePageCausedIsShownAsTheShellMadeItWithTheOffer) {
  const platform::MessageDialog notice = browser_failed_notice("http://example.org/");
  for (int earlier : {0, 3}) {
    platform::MessageDialog shown = page_dialog({PageDialog::Kind::Notice, "", earlier, "", notice});
    EXPECT_EQ(shown.text, notice.text);
    EXPECT_EQ(shown.copyable, notice.copyable);
    EXPECT_EQ(shown.accept_label, "确定");
    EXPECT_EQ(shown.stop_offer, earlier ? std::optional<std::string>("不再让此页弹出对话框") : std::nullopt);
  }
}

// The offer depends on how many dialogs the page has shown before, and is the same for these five
// kinds.
TEST_F(PageDialogs, AfterSeveralOfOnePageEachOffersToStopThemInThePageScript) {
  for (bool traditional : {false, true}) {
    TRADITIONAL = traditional;
    for (auto kind : {PageDialog::Kind::Alert, PageDialog::Kind::Confirm, PageDialog::Kind::Prompt,
                      PageDialog::Kind::BeforeUnload, PageDialog::Kind::Print}) {
      std::vector<std::optional<std::string>> offers;
      // The edge lies between 2 and 3: with two earlier dialogs the third has no offer, with three
      // the fourth has it, and it stays from then on, as 40 shows. A change of that limit has to
      // be made in this list too.
      for (int earlier : {0, 1, 2, 3, 4, 40}) offers.push_back(page_dialog({kind, "页面的话", earlier}).stop_offer);
      const std::string offer = traditional ? "不再讓此頁彈出對話框" : "不再让此页弹出对话框";
      EXPECT_EQ(offers, (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt, std::nullopt, offer, offer, offer}));
    }
  }
}

// The text ends with a colon and leaves the address out; the address travels in the copyable
// field, unchanged in either script.
TEST_F(NoticeButtons, ABrowserThatCouldNotOpenIsToldWithTheAddressSetApart) {
  const std::string address = "https://vesmire.app/download/vesmire-mac.dmg";
  for (bool traditional : {false, true}) {
    TRADITIONAL = traditional;
    platform::MessageDialog notice = browser_failed_notice(address);
    EXPECT_EQ(notice.title, "Vesmire");
    EXPECT_EQ(notice.text, traditional ? "沒能打開系統瀏覽器。請複製下面的網址，到瀏覽器裡打開："
                                       : "没能打开系统浏览器。请复制下面的网址，到浏览器里打开：");
    EXPECT_EQ(notice.copyable, address);
    EXPECT_FALSE(notice.decline_label);
  }
}

// The fake engine records each dialog it is asked to show, so the five calls are compared by
// position at the end. Adding or moving a call shifts both expected lists.
TEST_F(NoticeButtons, ANoticeWithoutALabelGetsTheShellsInTheScriptOfTheMomentItIsShown) {
  FakeApp app;
  // Without the set-up's label the toolkit's own stands.
  platform::show_message_blocking(app.handle, {"Vesmire更新", "已经是最新版本。", {}, {}});
  // The function itself is handed over, not its result. That is why the next two notices, which
  // differ in the flag set between them, get 确定 and then 確定.
  ASSERT_TRUE(app.handle.manage(platform::NoticeButton{notice_button_label}));
  platform::show_message_blocking(app.handle, {"Vesmire更新", "已经是最新版本。", {}, {}});
  TRADITIONAL = 1;
  platform::show_message_blocking(app.handle, {"Vesmire更新", "已經是最新版本。", {}, {}});
  // A question and a notice with a label of their own keep theirs.
  platform::show_message_blocking(app.handle, {"Vesmire更新", "？", "下載更新", "稍後"});
  platform::show_message_blocking(app.handle, {"Vesmire", "！", "知道了", {}});
  std::vector<std::optional<std::string>> accept, decline;
  for (const auto& d : app.engine->dialogs) accept.push_back(d.accept_label), decline.push_back(d.decline_label);
  EXPECT_EQ(accept, (std::vector<std::optional<std::string>>{std::nullopt, "确定", "確定", "下載更新", "知道了"}));
  EXPECT_EQ(decline,
            (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt, std::nullopt, "稍後", std::nullopt}));
}

// A page that ends its engine as it loads would otherwise be loaded for ever.
TEST(PageEnded, ItIsLoadedAgainUnlessThatWasDoneWithinAMinute) {
  using namespace std::chrono_literals;
  using Clock = std::chrono::steady_clock;
  // A fixed moment keeps the real clock out of the test, and 24 hours leaves room to subtract the
  // longest case of 2 hours.
  const Clock::time_point now{24h};
  struct Case {
    std::optional<Clock::duration> since_last_reload;
    bool again;
  };
  // The minute's edge is tried from both sides: 59999ms is still too soon, while exactly 60s loads
  // the page again. No value means the page was never reloaded, which allows it.
  const Case cases[] = {{std::nullopt, true}, {0s, false}, {3s, false}, {59999ms, false}, {60s, true}, {2h, true}};
  for (const Case& c : cases) {
    std::optional<Clock::time_point> last;
    if (c.since_last_reload) last = now - *c.since_last_reload;
    EXPECT_EQ(reload_ended_page(last, now), c.again)
        << (c.since_last_reload ? std::to_string(c.since_last_reload->count()) : "never");
  }
}

// The same words are passed with every code, so the first sentence can only come from the code.
// They follow it on a line of their own and are not translated.
TEST_F(NetworkFailure, ASentenceOfOursThenTheTransfersOwnWords) {
  struct Case {
    CURLcode code;
    const char* simplified;
    const char* traditional;
  };
  // Some codes share a sentence, such as the two for a connection that broke off. The last row is
  // a code without a sentence of its own and gets the general one.
  const Case cases[] = {
      {CURLE_COULDNT_RESOLVE_HOST, "找不到服务器，请检查网络连接。", "找不到伺服器，請檢查網路連線。"},
      {CURLE_COULDNT_CONNECT, "连不上服务器。", "連不上伺服器。"},
      {CURLE_OPERATION_TIMEDOUT, "网络超时，服务器没有及时回应。", "網路逾時，伺服器沒有及時回應。"},
      {CURLE_PEER_FAILED_VERIFICATION, "服务器的证书不被信任，连接已拒绝。", "伺服器的憑證不受信任，連線已拒絕。"},
      {CURLE_SSL_CACERT_BADFILE, "服务器的证书不被信任，连接已拒绝。", "伺服器的憑證不受信任，連線已拒絕。"},
      {CURLE_SSL_CONNECT_ERROR, "无法建立安全连接。", "無法建立安全連線。"},
      {CURLE_RECV_ERROR, "连接中途断开了。", "連線中途斷開了。"},
      {CURLE_GOT_NOTHING, "连接中途断开了。", "連線中途斷開了。"},
      {CURLE_TOO_MANY_REDIRECTS, "服务器转址太多次。", "伺服器轉址太多次。"},
      {CURLE_UNSUPPORTED_PROTOCOL, "服务器要转到不安全的地址，已拒绝。", "伺服器要轉到不安全的位址，已拒絕。"},
      {CURLE_OUT_OF_MEMORY, "网络出错了。", "網路出錯了。"},
  };
  for (const auto& c : cases) {
    for (bool traditional : {false, true}) {
      TRADITIONAL = traditional;
      EXPECT_EQ(network_failure_text(c.code, "Could not resolve host: vesmire.app"),
                std::string(traditional ? c.traditional : c.simplified) + "\nCould not resolve host: vesmire.app")
          << c.code;
    }
  }
}

TEST_F(SystemFailure, OurSentenceForTheCommonCausesAndTheSystemsWordsOnlyForTheRest) {
  struct Case {
    std::error_code error;
    const char* simplified;
    const char* traditional;
  };
  // The same cause is tried in the generic and the system category, which must read alike. The
  // stream error has the value 1, the number of EPERM on Linux, yet must not read as a missing
  // permission: the category counts as well as the number.
  const Case cases[] = {
      {{ENOSPC, std::generic_category()}, "磁盘空间不足。", "磁碟空間不足。"},
      {{EDQUOT, std::generic_category()}, "磁盘空间不足。", "磁碟空間不足。"},
      {{EDQUOT, std::system_category()}, "磁盘空间不足。", "磁碟空間不足。"},
      {{EIO, std::system_category()}, "出错了。\nInput/output error", "出錯了。\nInput/output error"},
      {{EACCES, std::generic_category()}, "没有这样做的权限。", "沒有這樣做的權限。"},
      {{EPERM, std::system_category()}, "没有这样做的权限。", "沒有這樣做的權限。"},
      {{EROFS, std::generic_category()}, "这个位置只能读取，不能写入。", "這個位置只能讀取，不能寫入。"},
      {{ENAMETOOLONG, std::system_category()}, "文件名太长。", "檔名太長。"},
      {{EIO, std::generic_category()}, "出错了。\nInput/output error", "出錯了。\nInput/output error"},
      {std::make_error_code(std::io_errc::stream), "出错了。\niostream error", "出錯了。\niostream error"},
  };
  for (const auto& c : cases) {
    for (bool traditional : {false, true}) {
      TRADITIONAL = traditional;
      EXPECT_EQ(system_failure_text(c.error), traditional ? c.traditional : c.simplified) << c.error.message();
    }
  }
  // Words that came with the error stand in for the system's own.
  EXPECT_EQ(system_failure_text(0, "Load request cancelled"), "出錯了。\nLoad request cancelled");
  // A known cause keeps its sentence alone, and the words passed with it are dropped. The
  // traditional text is expected here because the loops above end with the flag set.
  EXPECT_EQ(system_failure_text(ENOSPC, "Error writing to file"), "磁碟空間不足。");
}

TEST(DownloadReport, ThePageHearsWhereTheFileWentOrWhyNot) {
  using Kind = platform::DownloadOutcome::Kind;
  // A path appears only for a saved file and an error only for a failed one; a cancelled download
  // carries nothing but its state.
  const std::pair<platform::DownloadOutcome, const char*> cases[] = {
      {{Kind::Saved, "/home/用户/下载/Vesmire恢复码.txt", ""}, R"({"path":"/home/用户/下载/Vesmire恢复码.txt","state":"saved"})"},
      {{Kind::Cancelled, "", ""}, R"({"state":"cancelled"})"},
      {{Kind::Failed, "", "No space left on device", ENOSPC}, R"({"error":"磁盘空间不足。","state":"failed"})"},
      {{Kind::Failed, "", "File name too long", ENAMETOOLONG}, R"({"error":"文件名太长。","state":"failed"})"},
      // A full disk that WebKit told as a cancelled load.
      {{Kind::Failed, "", "Load request cancelled", ENOSPC}, R"({"error":"磁盘空间不足。","state":"failed"})"},
      {{Kind::Failed, "", "Load request cancelled", 0}, R"({"error":"出错了。\nLoad request cancelled","state":"failed"})"},
      // Bytes a path may hold that are not UTF-8 cannot break the script.
      {{Kind::Saved, "/tmp/\xFF\".txt", ""}, "{\"path\":\"/tmp/\uFFFD\\\".txt\",\"state\":\"saved\"}"},
  };
  // The whole script is compared as text, so key order matters: the JSON library sorts an object's
  // keys, which puts error and path before state.
  for (const auto& [outcome, detail] : cases)
    EXPECT_EQ(download_event_script(outcome),
              "document.dispatchEvent(new CustomEvent(\"shell:download\", { detail: " + std::string(detail) + " }))");
  // This suite has no fixture to reset the flag, so the script is built first, the flag put back,
  // and only then the result checked.
  TRADITIONAL = 1;
  const std::string traditional = download_event_script({Kind::Failed, "", "No space left on device", ENOSPC});
  TRADITIONAL = 0;
  EXPECT_NE(traditional.find(R"({"error":"磁碟空間不足。","state":"failed"})"), std::string::npos) << traditional;
}

TEST(DownloadReport, TheChooserSpeaksThePageScript) {
  TRADITIONAL = 1;
  // The texts are taken while the flag is set and must keep their wording after it is cleared.
  platform::SaveChooserTexts texts = save_chooser_texts();
  TRADITIONAL = 0;
  EXPECT_EQ(texts.title, "存成檔案");
  EXPECT_EQ(texts.accept_label, "儲存");
  EXPECT_EQ(texts.cancel_label, "取消");
  // A new call reads the flag again and so gives the simplified label.
  EXPECT_EQ(save_chooser_texts().accept_label, "保存");
}
