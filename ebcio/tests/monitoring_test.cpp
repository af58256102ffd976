// Input monitoring: the monitored list, the scan timer and NotifyInputChanged, with ticks driven
// by calling the timer's slot.
#include <gtest/gtest.h>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>

#include "ebcio/tests/ebc_fixture.h"

namespace vrel::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// A T1H image whose slots carry their state bytes with tag 0x31: slot 0 (A0, B0) and slot 1
// (A1, B1). A counted item of count 0 lets slot 1's first byte fill A again; the last slot
// item makes slot 1 part of the image's slot list.
Bytes twoSlotImage(uint8_t a0, uint8_t b0, uint8_t a1, uint8_t b1) {
  return {0xB1, 0x00, 0x00, 0x00, 0x31, a0, 0x31, b0,   0x00, 0x01,
          0x05, 0x00, 0x31, a1,   0x31, b1, 0x00, 0x02, 0xFF};
}

struct Change {
  int device, slot, point;
  bool value;
  friend bool operator==(const Change&, const Change&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Change& c) {
    return os << "(" << c.device << ", " << c.slot << ", " << c.point << ", " << c.value << ")";
  }
};

std::vector<Change> changes(const QSignalSpy& spy) {
  std::vector<Change> out;
  for (const QList<QVariant>& args : spy) {
    out.push_back({args[0].toInt(), args[1].toInt(), args[2].toInt(), args[3].toBool()});
  }
  return out;
}

class MonitoringTest : public EbcTest {
 protected:
  // A control on two devices whose images come from raw streams.
  std::shared_ptr<EBCComm> watched(const Bytes& image0, const Bytes& image1) {
    auto c = control({t1hDevice(), t1hDevice()});
    sim_.setImage(0, image0);
    sim_.setImage(1, image1);
    return c;
  }
};

TEST_F(MonitoringTest, AChangedSlotRaisesOneEventPerPointInOrder) {
  auto c = watched(twoSlotImage(0x00, 0x00, 0x00, 0x00), twoSlotImage(0, 0, 0, 0));
  QSignalSpy spy(c.get(), &EBCComm::NotifyInputChanged);
  c->MonitorDeviceForInputChanges(1);
  EXPECT_TRUE(c->scanTimer().isActive());

  c->scanMonitoredDevices();
  EXPECT_EQ(spy.count(), 0) << "the first tick stores the baseline";
  EXPECT_EQ(sim_.calls("PASCAL_HEIReadIO").size(), 2u) << "two reads: the scan and the baseline";
  for (const std::string& line : sim_.calls("PASCAL_HEIReadIO"))
    EXPECT_NE(line.find("device=1"), std::string::npos) << "only the watched device is read";

  sim_.setImage(1, twoSlotImage(0x05, 0x00, 0x00, 0x00));
  c->scanMonitoredDevices();
  EXPECT_EQ(changes(spy), (std::vector<Change>{{1, 0, 0, true}, {1, 0, 2, true}}));

  spy.clear();
  c->scanMonitoredDevices();
  EXPECT_EQ(spy.count(), 0) << "the new image became the stored one";

  // Two slots of one device change in one tick: slot order, then point order.
  sim_.setImage(1, twoSlotImage(0x07, 0x00, 0x80, 0x01));
  c->scanMonitoredDevices();
  EXPECT_EQ(changes(spy), (std::vector<Change>{{1, 0, 1, true}, {1, 1, 7, true}, {1, 1, 8, true}}));

  spy.clear();
  sim_.setImage(1, twoSlotImage(0x06, 0x00, 0x80, 0x01));
  c->scanMonitoredDevices();
  EXPECT_EQ(changes(spy), (std::vector<Change>{{1, 0, 0, false}}));
}

TEST_F(MonitoringTest, StoppingFreesEveryEntryOfTheDeviceAndStopsTheTimer) {
  auto c = watched(twoSlotImage(0, 0, 0, 0), twoSlotImage(0, 0, 0, 0));
  c->MonitorDeviceForInputChanges(0);
  c->MonitorDeviceForInputChanges(1);
  c->MonitorDeviceForInputChanges(0);
  EXPECT_EQ(c->monitoredList(), (std::vector<int16_t>{0, 1, 0}));
  EXPECT_FALSE(c->IsMonitoredForInputChanges(-1).toBool());

  c->StopMonitoringDeviceForInputChanges(0);
  EXPECT_EQ(c->monitoredList(), (std::vector<int16_t>{-1, 1, -1})) << "the list never shrinks";
  EXPECT_TRUE(c->scanTimer().isActive()) << "device 1 is still watched";
  c->StopMonitoringDeviceForInputChanges(1);
  EXPECT_FALSE(c->scanTimer().isActive());
  EXPECT_EQ(c->IsMonitoredForInputChanges(0).type(), tavlo::VarType::Boolean);
  EXPECT_FALSE(c->IsMonitoredForInputChanges(0).toBool());
  EXPECT_TRUE(c->IsMonitoredForInputChanges(-1).toBool()) << "free entries hold -1";

  c->MonitorDeviceForInputChanges(0);
  EXPECT_TRUE(c->scanTimer().isActive()) << "watching again starts the timer again";
  EXPECT_EQ(c->monitoredList().size(), 4u) << "free entries are not reused";
}

TEST_F(MonitoringTest, ADeviceNotListedChangesNothing) {
  auto c = watched(twoSlotImage(0, 0, 0, 0), twoSlotImage(0, 0, 0, 0));
  c->MonitorDeviceForInputChanges(2);
  EXPECT_TRUE(c->monitoredList().empty());
  EXPECT_FALSE(c->scanTimer().isActive());
  c->MonitorDeviceForInputChanges(0);
  c->MonitorDeviceForInputChanges(5);
  EXPECT_EQ(c->monitoredList().size(), 1u);
  EXPECT_TRUE(c->scanTimer().isActive()) << "left as it was";
}

TEST_F(MonitoringTest, APointReadBetweenTicksAbsorbsTheChange) {
  auto c = watched(twoSlotImage(0, 0, 0, 0), twoSlotImage(0, 0, 0, 0));
  QSignalSpy spy(c.get(), &EBCComm::NotifyInputChanged);
  c->MonitorDeviceForInputChanges(0);
  c->scanMonitoredDevices();
  sim_.setImage(0, twoSlotImage(0x01, 0, 0, 0));
  int16_t index = 0, slot = 0, device = 0;
  EXPECT_TRUE(c->GetDeviceInput(index, slot, device));
  c->scanMonitoredDevices();
  EXPECT_EQ(spy.count(), 0);
}

TEST_F(MonitoringTest, AFaultEndsTheTickAndTheNextEntryWaits) {
  // Device 0's state bytes come with tags 0x03 and 0x04 only: its image has no MySlotData.
  auto c = control({t1hDevice(), t1hDevice()});
  sim_.setImage(1, twoSlotImage(0, 0, 0, 0));
  c->MonitorDeviceForInputChanges(0);
  c->MonitorDeviceForInputChanges(1);
  c->scanMonitoredDevices();
  const auto reads = sim_.calls("PASCAL_HEIReadIO");
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_NE(reads[0].find("device=0"), std::string::npos);
  EXPECT_TRUE(messages().empty()) << "quietly";

  sim_.clearJournal();
  sim_.setImage(0, twoSlotImage(0, 0, 0, 0));
  c->scanMonitoredDevices();
  EXPECT_EQ(sim_.calls("PASCAL_HEIReadIO").size(), 4u) << "both devices, each with its baseline";
}

TEST_F(MonitoringTest, AnEntryThatNoLongerNamesAListedDeviceIsPassedOver) {
  auto c = watched(twoSlotImage(0, 0, 0, 0), twoSlotImage(0, 0, 0, 0));
  QSignalSpy spy(c.get(), &EBCComm::NotifyInputChanged);
  c->MonitorDeviceForInputChanges(1);
  c->MonitorDeviceForInputChanges(0);
  // Device 0's stored image, which the tick compares with. (Watching device 1 first made an
  // empty entry for device 0, which a tick never fills: it ends at that entry.)
  int16_t index = 0, slot = 0, device = 0;
  c->GetDeviceInput(index, slot, device);
  c->scanMonitoredDevices();

  // A new discovery finds one device only.
  sim_.load({t1hDevice()});
  sim_.setImage(0, twoSlotImage(0x10, 0, 0, 0));
  ASSERT_EQ(c->BrowseDevices(), 1);
  sim_.clearJournal();
  c->scanMonitoredDevices();
  EXPECT_EQ(changes(spy), (std::vector<Change>{{0, 0, 4, true}}));
  for (const std::string& line : sim_.calls("PASCAL_HEIReadIO"))
    EXPECT_NE(line.find("device=0"), std::string::npos);
}

TEST_F(MonitoringTest, ANestedEventLoopInAHandlerStartsNoSecondTick) {
  auto c = watched(twoSlotImage(0, 0, 0, 0), twoSlotImage(0, 0, 0, 0));
  c->MonitorDeviceForInputChanges(0);
  c->scanMonitoredDevices();
  sim_.setImage(0, twoSlotImage(0x03, 0, 0, 0));
  sim_.clearJournal();

  int handled = 0;
  QObject::connect(c.get(), &EBCComm::NotifyInputChanged, c.get(), [&] {
    ++handled;
    // The handler waits in an event loop, during which the scan timer's tick comes due.
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
      c->scanMonitoredDevices();
      loop.quit();
    });
    loop.exec();
  });
  c->scanMonitoredDevices();
  EXPECT_EQ(handled, 2);
  EXPECT_EQ(sim_.calls("PASCAL_HEIReadIO").size(), 1u) << "one tick, one read";
}

}  // namespace
}  // namespace vrel::testing
