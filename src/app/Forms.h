#pragma once
// The program's three windows, created in the order main window, folder chooser, progress
// window, and reached through MainForm, SetPathForm and RunForm for as long as they live.
#include <memory>
#include <string>

namespace pellorin {

class TMainForm;
class TRunForm;
class TSetPathForm;

class ApplicationForms {
public:
  // executablePath is the program's own file (its folder is the kit). Throws what the main
  // window's constructor throws; no window is then left.
  explicit ApplicationForms(const std::string& executablePath);
  ~ApplicationForms();
  ApplicationForms(const ApplicationForms&) = delete;
  ApplicationForms& operator=(const ApplicationForms&) = delete;

private:
  std::unique_ptr<TMainForm> main_;
  std::unique_ptr<TSetPathForm> setPath_;
  std::unique_ptr<TRunForm> run_;
};

}  // namespace pellorin
