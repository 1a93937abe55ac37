// The read-only refusal's message box.
#include "app/read_only_refusal.h"

#include "app/app_state.h"
#include "screen/popup.h"

bool RefusedAsReadOnly() {
  if (!App.Table.ReadOnly) return false;
  MessageBox(" WARNING ", "Base is Open Read-Only");
  return true;
}
