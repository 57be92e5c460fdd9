#pragma once

#include "ui/UIDialog.h"

// The credits: who made the game and what it is made with. A plain dialog.
class CreditDialog : public UIDialog {};
