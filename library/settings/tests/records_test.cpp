/*
 * Checks the motor, slide and simulation records in memory, without a database. Values go in
 * through the setters and come back through the getters, or by member name through getMember,
 * assignMember and invokeMember, which must reach the same state. A bad index or label has to end
 * in an AutomationError.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "library/settings/motor_data.h"
#include "library/settings/simulation_data.h"
#include "library/settings/slide_data.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"

namespace korrin {
namespace {

// Formats with the locale of the system, so the expected text has the same decimal sign as the
// display on any machine, 38.1 or 38,1.
std::string oneDecimal(double value) {
  return QLocale::system().toString(value, 'f', 1).toStdString();
}

TEST(SlideDataTest, PitchDisplay) {
  struct Case {
    const char* model;
    double pitch;
    std::string suffix;  // "-" for the empty text
  };
  // Model and pitch decide together: 16 is " (M)" for VD60 but gives no text at all for VD40. An
  // empty suffix means the bare number, as for OZ15; "vd40" lands there too, because the model is
  // compared with regard to letter case.
  const Case cases[] = {
      {"VD40", 10, " (L)"},
      {"VD40", 19.05, " (M .75\")"},
      {"VD40", 38.1, " (H 1.5\")"},
      {"VD40", 16, "-"},
      {"VD60", 10, " (L)"},
      {"VD60", 16, " (M)"},
      {"VD60", 38.1, " (H 1.5\")"},
      {"VD60", 19.05, "-"},
      {"vd40", 10, ""},
      {"OZ15", 0.2, ""},
  };
  for (const Case& c : cases) {
    SlideData slide;
    slide.setModel(c.model);
    slide.setPitch(c.pitch);
    EXPECT_EQ(slide.getPitchDisplay(), c.suffix == "-" ? "" : oneDecimal(c.pitch) + c.suffix)
        << c.model << " " << c.pitch;
  }
}

TEST(MotorDataTest, LabelLookupsAreExact) {
  MotorData record;
  for (const char* label : {"Start", "Stop", "Start", "Door"})
    record.inputLabels()->add(tavlo::Variant(label));
  record.outputLabels()->add(tavlo::Variant("Lamp"));
  EXPECT_EQ(record.getInputLabelIndex("Start"), 1) << "the lower of two positions";
  // Positions count from 1, and the repeated "Start" keeps its own place, so the fourth label has
  // index 4.
  EXPECT_EQ(record.getInputLabelIndex("Door"), 4);
  EXPECT_EQ(record.getOutputLabelIndex("Lamp"), 1);
  try {
    record.getInputLabelIndex("start");
    FAIL();
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(e.number(), 11);
    EXPECT_EQ(e.description(), "Input IO start is not valid.");
  }
  try {
    // The blank in front is not trimmed away: the lookup fails, and the message shows two blanks.
    record.getOutputLabelIndex(" Lamp");
    FAIL();
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(e.description(), "Output IO  Lamp is not valid.");
  }
}

TEST(MotorDataTest, GainsAndMembersByName) {
  auto record = std::make_shared<MotorData>();
  EXPECT_EQ(record->slideData(), nullptr);
  EXPECT_EQ(record->name(), "");
  record->setTuningValue(0, 5);
  record->setTuningValue(8, 1234);
  // Nine values exist, at 0 to 8, so 9 and -1 are the first indexes outside.
  EXPECT_THROW(record->setTuningValue(9, 1), tavlo::AutomationError);
  EXPECT_THROW(record->tuningValue(-1), tavlo::AutomationError);
  const tavlo::Variant all = tavlo::getMember(*record, "allTuningValues");
  ASSERT_TRUE(all.isArray());
  EXPECT_EQ(all.array().size(), 9u);
  EXPECT_EQ(all.array().atOffset(0).toLong(), 5);
  EXPECT_EQ(all.array().atOffset(8).toLong(), 1234);
  // An indexed property by name, and the slide by either spelling.
  std::vector<tavlo::Variant> which{tavlo::Variant(int16_t{8})};
  EXPECT_EQ(tavlo::invokeMember(*record, "tuningValue", tavlo::MemberKind::Get, which).toLong(),
            1234);
  auto slide = std::make_shared<SlideData>();
  slide->setPitch(19.05);
  tavlo::assignMember(*record, "slideData", tavlo::Variant(slide));
  // The pointers are compared: the record holds the very slide it was given, not a copy.
  EXPECT_EQ(record->slideData(), slide);
  const tavlo::Variant bySpelling = tavlo::getMember(*record, "SlideData");
  EXPECT_EQ(tavlo::getMember(*bySpelling.toObject(), "PITCH").toDouble(), 19.05);
}

TEST(SimulationDataTest, RulesAndTheirBounds) {
  SimulationData record;
  // The valid indexes are 0 to 12, thirteen in all.
  for (int16_t i = 0; i <= 12; ++i)
    EXPECT_EQ(record.simulatedInputs(i), "") << "one blank reads as the empty text";
  // Blanks around the text are dropped when it is read back.
  record.setSimulatedInputs(12, " 2N1 ");
  EXPECT_EQ(record.simulatedInputs(12), "2N1");
  EXPECT_THROW(record.simulatedInputs(13), tavlo::AutomationError);
  EXPECT_THROW(record.setSimulatedInputs(-1, "x"), tavlo::AutomationError);
}

}  // namespace
}  // namespace korrin
