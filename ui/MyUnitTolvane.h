// The main window: its controls, menus and handlers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/Dialogs.h"

class TMyFormTolvane : public vcl::TForm {
 public:
  TMyFormTolvane();

  vcl::TButton* OkButton;     // RUN
  vcl::TButton* ReadButton;   // INPUT
  vcl::TButton* WriteButton;  // OUTPUT
  vcl::TLabel* Label1;        // the chosen input
  vcl::TLabel* Label2;        // the chosen output
  vcl::TOpenDialog* OpenDialog1;
  vcl::TSaveDialog* SaveDialog1;
  vcl::TProgressBar* ProgressBar1;
  vcl::TComboBox* ComboBox1;  // the mode box
  vcl::TComboBox* ComboBox2;  // the frequency box
  vcl::TLabel* Label3;        // "Frequency:"
  vcl::TCheckBox* CheckBox1;  // ignore the first column
  vcl::TMainMenu* MainMenu1;
  vcl::TMenuItem* OI1;        // the "File" menu
  vcl::TMenuItem* Open1;
  vcl::TMenuItem* Writeto1;
  vcl::TMenuItem* Clearall1;
  vcl::TMenuItem* About1;     // the "Info" menu
  vcl::TMenuItem* Notes1;
  vcl::TMenuItem* About2;     // its "About" item

  void OkButtonClick(vcl::TObject* sender);
  void ReadButtonClick(vcl::TObject* sender);
  void FormClose(vcl::TObject* sender, vcl::TCloseAction& action);
  void FormCreate(vcl::TObject* sender);
  void WriteButtonClick(vcl::TObject* sender);
  void ComboBox1Change(vcl::TObject* sender);
  void CheckBox1Click(vcl::TObject* sender);
  void ComboBox2Change(vcl::TObject* sender);
  void Clearall1Click(vcl::TObject* sender);
  void Open1Click(vcl::TObject* sender);
  void Writeto1Click(vcl::TObject* sender);
  void About2Click(vcl::TObject* sender);
  void Notes1Click(vcl::TObject* sender);
  void FormPaint(vcl::TObject* sender);
  void FormCloseQuery(vcl::TObject* sender, bool& can_close);
  void FormKeyDown(vcl::TObject* sender, uint16_t& key);

  // A file given on the command line: a ".wav" file is chosen as INPUT in
  // "wav to ascii", a ".txt" file in "ascii (integer) to wav"; anything else,
  // or a file that is not there, leaves the window as it starts.
  void OpenGivenFile(const std::string& path);
  // Asked by the run at its frame boundaries: true once Esc or a close of the
  // window asked it to stop. The window repaints meanwhile.
  bool StopRunAsked();

  // The controls that show the hourglass during a run, in the order set.
  std::vector<vcl::TControl*> BusyCursorControls();

 private:
  // The input confirmed as `name`, as by the open dialog.
  void InputConfirmed(const std::string& name);

  // The run in progress, and what the user asked of it.
  bool running_ = false;
  bool stop_asked_ = false;
  bool close_asked_ = false;
};

extern TMyFormTolvane* MyFormTolvane;

// The texts of the Info menu's boxes.
extern const char* const NotesText;
extern const char* const AboutText;
