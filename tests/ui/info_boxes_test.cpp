// The Info menu's two boxes: fixed texts, their icons, and no other effect.
#include <string>

#include "tests/support/TestSupport.h"

using namespace testing_support;
using vcl::MessageBoxCall;

class InfoBoxesTest : public FormTest {};

TEST_F(InfoBoxesTest, NotesAndAboutShowTheirTextsAndNothingElse) {
  const std::string notes =
      "reading WAV files:\r\n"
      "This program can process only mono or stereo 8-bit or 16-bit PCM WAV files!\r\n\n"
      "writing WAV files:\r\n"
      "This program creates 16-bit PCM WAV files as output!\r\n"
      "Time is not taken from input file. Output frequency must be specified.";
  const std::string about =
      "Tolvane Converter, by the Tolvane developers, 2026\r\n"
      "v1.02 rebuilt 2012.\r\n"
      "https://tolvane.example.org/";
  ASSERT_EQ(notes.size(), 242u);

  ui().Clear();
  form().Notes1->Click();
  form().About2->Click();
  const std::vector<MessageBoxCall> shown = {
      {notes, "Tolvane Converter", 0x30},  // MB_OK | MB_ICONWARNING
      {about, "Tolvane Converter", 0x40},  // MB_ICONINFORMATION alone
  };
  EXPECT_EQ(ui().messages, shown);
  // The boxes are all that happened: no control was touched.
  ASSERT_EQ(ui().log.size(), 2u);
  EXPECT_EQ(ui().log[0].control, "MessageBox");
  EXPECT_EQ(ui().log[1].control, "MessageBox");
}
