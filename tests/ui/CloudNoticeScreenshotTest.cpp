#include "DialogShotFixture.h"
#include "ui/ConfirmDialog.h"
#include "ui/NoticeTemplates.h"

#include <gtest/gtest.h>
#include <string>

namespace {
class CloudNoticeShot : public dialogshots::DialogShotTest {
protected:
    void RegisterTemplates() override { RegisterNoticeTemplates(); }
};
} // namespace

// The reasons a cloud restore brings nothing, drawn (and their texts fitted) in both languages.
TEST_F(CloudNoticeShot, TheReasonsARestoreBringsNothing) {
    for (int language : {0, 1}) {
        for (const char* key : {"str.cloud.signin", "str.cloud.empty"}) {
            Begin(language);
            auto* notice = ConfirmDialog::CreateConfirmDialog(key, false);
            ASSERT_NE(notice, nullptr);
            Frames(2);
            Shoot(*notice, std::string("ConfirmDialog_") + (key + 4), language);
        }
    }
}
