// The about box (offscreen, with a screenshot) and the start of the system information tool
// from machine-wide settings.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <filesystem>

#include "ebcio/about_box.h"
#include "ebcio/tests/ebc_fixture.h"
#include "platform/settings_store.h"
#include "platform/system_info.h"
#include "platform/ui/qt_ui_services.h"

namespace vrel::testing {
namespace {

// Checks the about box that the control's About opens, and how StartSysInfo finds and starts a
// system information tool. setValue writes the settings that the search reads, in machine or user
// scope. The UI services installed at the time of a call decide what happens to message boxes and
// process starts: the headless ones record them for the test to inspect, while the last test
// installs the Qt ones and lets a real script run. Settings and services must therefore be in
// place before StartSysInfo is called.
constexpr const char* kToolKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
constexpr const char* kFolderKey = "SOFTWARE\\Microsoft\\Shared Tools Location";
constexpr const char* kUnavailable = "System Information Is Unavailable At This Time";

// Returns void because ASSERT_TRUE needs that. A failed sync ends only this helper, and the
// calling test goes on.
void setValue(const char* keyPath, tavlo::SettingsScope scope, const std::string& name,
              const std::string& value) {
  tavlo::SettingsKey key = tavlo::SettingsStore::create(keyPath, scope);
  key.setText(name, value);
  ASSERT_TRUE(key.sync());
}

// A missing label gives a text with its name, so a comparison with the expected text fails
// readably instead of following a null pointer.
QString labelText(QWidget* box, const char* name) {
  auto* label = box->findChild<QLabel*>(name);
  return label ? label->text() : QString("(missing %1)").arg(name);
}

TEST_F(EbcTest, AboutBoxIsModelessAndClosesWithOk) {
  auto c = control({}, false);
  c->About();
  // QPointer turns null when the box is destroyed, so the end of the test can check the deletion
  // without touching a dangling pointer.
  QPointer<AboutBox> box = c->aboutBox();
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->isVisible());
  EXPECT_FALSE(box->isModal());
  EXPECT_EQ(box->objectName(), "frmAbout");
  EXPECT_EQ(box->windowTitle(), "About VOR Ozad");
  EXPECT_EQ(labelText(box, "lblTitle"), "VOR Ozad");
  EXPECT_EQ(labelText(box, "lblVersion"), "Version 1.0");
  for (const char* name : {"Label1", "Label2", "Label3", "Label4"})
    EXPECT_FALSE(labelText(box, name).isEmpty()) << name;
  auto* icon = box->findChild<QLabel*>("picIcon");
  ASSERT_NE(icon, nullptr);
  EXPECT_FALSE(icon->pixmap().isNull());
  EXPECT_NE(box->findChild<QFrame*>("Line1_0"), nullptr);
  EXPECT_NE(box->findChild<QFrame*>("Line1_1"), nullptr);
  auto* sysInfo = box->findChild<QPushButton*>("cmdSysInfo");
  ASSERT_NE(sysInfo, nullptr);
  EXPECT_EQ(sysInfo->text(), "&System Info...");

  // A picture is saved only when the environment variable names a folder.
  if (const char* shots = std::getenv("TAVLO_SCREENSHOTS")) {
    std::filesystem::create_directories(shots);
    box->grab().save(QString::fromUtf8(shots) + "/ebc_about_box.png");
  }

  c->About();
  EXPECT_EQ(c->aboutBox(), box.data()) << "one box, brought to the front";

  auto* ok = box->findChild<QPushButton*>("cmdOK");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->text(), "OK");
  QTest::mouseClick(ok, Qt::LeftButton);
  // A deleteLater call is carried out by an event loop, which the test does not run here, so the
  // pending deletions are delivered by hand before the check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(box.isNull()) << "closed and unloaded";
  EXPECT_EQ(c->aboutBox(), nullptr);
}

TEST_F(EbcTest, SystemInfoButtonShowsTheMessageWhenNoToolIsNamed) {
  auto c = control({}, false);
  c->About();
  QTest::mouseClick(c->aboutBox()->findChild<QPushButton*>("cmdSysInfo"), Qt::LeftButton);
  EXPECT_EQ(messages(), std::vector<std::string>{kUnavailable});
  EXPECT_EQ(ui_->calls().back().buttons, static_cast<int>(tavlo::MessageButtons::Ok));
}

TEST_F(EbcTest, StartSysInfoFindsTheToolInMachineWideSettingsOnly) {
  tavlo::testing::TempFolder folder;
  const std::string withTool = folder.file("msinfo");
  std::filesystem::create_directories(withTool);
  folder.write("msinfo/MSINFO32.EXE", "#!/bin/sh\n");
  // The search gets two folders, one with the tool in it and one without.
  std::filesystem::create_directories(folder.file("empty"));
  using tavlo::SettingsScope;
  // The set-up is a function because it must run inside the settings folders that the loop creates
  // for its case. started is compared with the end of the path, since the tool in the second case
  // lies in a temporary folder.
  struct Case {
    const char* what;
    std::function<void()> setUp;
    bool startable;
    const char* started;  // the program started, or null for the message
  };
  // The test does not create this file, yet the first case expects it to be started: the headless
  // services only record the start.
  const std::string tool = "/opt/tools/msinfo32";
  const std::vector<Case> cases = {
      {"the PATH value", [&] { setValue(kToolKey, SettingsScope::Machine, "PATH", tool); }, true,
       "/opt/tools/msinfo32"},
      {"the folder value with the tool in it",
       [&] { setValue(kFolderKey, SettingsScope::Machine, "MSINFO", withTool); }, true,
       "msinfo/MSINFO32.EXE"},
      {"only the folder value, without the tool",
       [&] { setValue(kFolderKey, SettingsScope::Machine, "MSINFO", folder.file("empty")); }, true,
       nullptr},
      {"a PATH value of the user's own",
       [&] { setValue(kToolKey, SettingsScope::User, "PATH", tool); }, true, nullptr},
      {"no value", [] {}, true, nullptr},
      {"a tool that does not start",
       [&] { setValue(kToolKey, SettingsScope::Machine, "PATH", tool); }, false, nullptr},
  };
  for (const Case& k : cases) {
    // Lasts for one pass of the loop, so that no value carries over. The machine-wide PATH of the
    // first case would otherwise give the "no value" case a tool to start.
    tavlo::testing::ScopedSettingsFolders settings;
    k.setUp();
    // New services for each case, so that calls holds nothing from an earlier one.
    auto ui = std::make_shared<tavlo::HeadlessUiServices>();
    tavlo::setUiServices(ui);
    // The queued exit lets a process start succeed. Without it the start is tried and fails, which
    // the last case needs.
    if (k.startable) ui->queueProcessExit(0);
    tavlo::StartSysInfo("VrelEBCComm");
    // The fixture's services go back right after the call, before an ASSERT below can leave the
    // test.
    tavlo::setUiServices(ui_);
    const auto calls = ui->calls();
    std::vector<std::string> shown;
    for (const auto& call : calls) {
      if (call.kind == "messageBox") shown.push_back(call.text);
    }
    std::vector<tavlo::HeadlessUiServices::Call> starts;
    for (const auto& call : calls) {
      if (call.kind == "startProcess") starts.push_back(call);
    }
    if (k.started) {
      ASSERT_EQ(starts.size(), 1u) << k.what;
      EXPECT_TRUE(starts[0].text.ends_with(k.started)) << k.what << ": " << starts[0].text;
      EXPECT_TRUE(starts[0].args.empty()) << k.what;
      EXPECT_TRUE(shown.empty()) << k.what;
    } else {
      EXPECT_EQ(shown, std::vector<std::string>{kUnavailable}) << k.what;
      EXPECT_EQ(calls.back().title, "VrelEBCComm") << k.what;
    }
    // A failed start and a tool that was never found show the same message; only the recorded
    // start tells them apart.
    if (!k.startable) {
      EXPECT_EQ(starts.size(), 1u) << k.what << ": tried";
    } else if (!k.started) {
      EXPECT_TRUE(starts.empty()) << k.what << ": nothing started";
    }
  }
}

TEST_F(EbcTest, StartSysInfoStartsTheToolThroughTheQtServices) {
  tavlo::testing::TempFolder folder;
  const std::string marker = folder.file("started");
  // The script writes the number of its arguments to the marker file, so the file proves both that
  // it ran and how it was called.
  const std::string script =
      folder.write("sysinfo.sh", "#!/bin/sh\necho \"$#\" > '" + marker + "'\n");
  // The script needs the execute permission to be started by its path; add keeps the permissions
  // it already has.
  std::filesystem::permissions(script, std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  setValue(kToolKey, tavlo::SettingsScope::Machine, "PATH", script);
  tavlo::setUiServices(std::make_shared<tavlo::QtUiServices>());
  tavlo::StartSysInfo("VrelEBCComm");
  QDeadlineTimer deadline(10000);
  // The script runs as a process of its own, so the test waits for its file, for at most ten
  // seconds.
  while (!std::filesystem::exists(marker) && !deadline.hasExpired())
    QTest::qWait(20);
  ASSERT_TRUE(std::filesystem::exists(marker));
  QFile file(QString::fromStdString(marker));
  // The shell creates the file for the redirection before echo writes to it, so a file that exists
  // may still be empty.
  for (QDeadlineTimer written(5000); file.size() == 0 && !written.hasExpired();)
    QTest::qWait(20);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll().trimmed(), "0") << "started with no arguments";
  tavlo::setUiServices(ui_);
}

}  // namespace
}  // namespace vrel::testing
