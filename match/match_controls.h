#pragma once
// The form's option controls that starting and leaving a match read and write.
// The form fills these pointers; any may be null (nothing is read from it).
#include "platform/controls.h"

namespace kv {

struct MatchControls {
  TFlatPanel* MPPanel = nullptr;
  TFlatPanel* SPPanel = nullptr;
  TFlatPanel* OPPanel = nullptr;
  TFlatTabControl* mptab = nullptr;
  TFlatEdit* PlayerNameEdit = nullptr;
  TFlatListBox* tankbox = nullptr;
  TFlatListBox* sessionbox = nullptr;
  TFlatComboBox* splevelbox = nullptr;
  TFlatComboBox* mplevelbox = nullptr;
  TFlatSpinEditInteger* spbotcount = nullptr;
  TFlatSpinEditInteger* spfraglimitbox = nullptr;
  TFlatSpinEditInteger* mpfraglimitbox = nullptr;
  TFlatSpinEditInteger* maxplayers = nullptr;
};

}  // namespace kv
