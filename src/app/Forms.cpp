/*
 * Builds the three windows and sets each global pointer only once all three exist; on destruction
 * the pointers are cleared before the members free the windows.
 */
#include "app/Forms.h"

#include "app/Main.h"
#include "app/RunPatch.h"
#include "app/SetPath.h"

namespace pellorin {

ApplicationForms::ApplicationForms(const std::string& executablePath)
    : main_(std::make_unique<TMainForm>(executablePath)),
      setPath_(std::make_unique<TSetPathForm>()),
      run_(std::make_unique<TRunForm>()) {
  MainForm = main_.get();
  SetPathForm = setPath_.get();
  RunForm = run_.get();
}

ApplicationForms::~ApplicationForms() {
  RunForm = nullptr;
  SetPathForm = nullptr;
  MainForm = nullptr;
}

}  // namespace pellorin
