// "Calendari": the date dialog that the date edits open with F4 or a double click. The user moves by
// month and year with two spin buttons, picks a day and confirms; the date goes straight into the
// field of the edit that opened it (EditorDataActiu).
#pragma once

#include "core/calendar.h"
#include "ui/form.h"

#include <functional>

namespace core {

// Two small arrow buttons, up above down.
class TSpinButton : public QWidget {
    Q_OBJECT
public:
    explicit TSpinButton(QWidget* parent = nullptr);
    ui::SpeedButton* UpButton() const { return up_; }
    ui::SpeedButton* DownButton() const { return down_; }
    std::function<void()> OnUpClick;
    std::function<void()> OnDownClick;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    ui::SpeedButton* up_;
    ui::SpeedButton* down_;
};

class TDtForm : public ui::Form {
    Q_OBJECT
public:
    explicit TDtForm(QWidget* parent = nullptr);

    TCalendar* Calendar;
    ui::Label* Label1;
    ui::Edit* Edit1;
    TSpinButton* SpinButton1;
    ui::Label* Label2;
    ui::Edit* Edit2;
    TSpinButton* SpinButton2;
    ui::Button* BitBtn1;
    ui::Button* BitBtn2;

    void FormShow();
    void SpinButton1DownClick();
    void SpinButton1UpClick();
    void SpinButton2DownClick();
    void SpinButton2UpClick();
    void CalendarDblClick();
    void BitBtn1Click();

private:
    // Writes the calendar's date into the field of the edit that opened the dialog.
    void writeDate();
};

} // namespace core
