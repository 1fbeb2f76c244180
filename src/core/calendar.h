// The month grid: a title row of day names and six rows of day numbers for the month of its date.
// The date dialog (TDtForm) is built around it; its own properties follow the class library's grid
// conventions (column, row; the title row fixed).
#pragma once

#include "ui/controls.h"

#include <QDate>
#include <QString>

#include <functional>

namespace core {

class TCalendar : public ui::StringGrid {
    Q_OBJECT
public:
    explicit TCalendar(QWidget* parent = nullptr);

    // The date: writing it refills the grid and fires OnChange.
    QDate DataCalendari() const { return date_; }
    void setDataCalendari(const QDate& d);

    int Year() const { return date_.year(); }
    int Month() const { return date_.month(); }
    int Day() const { return date_.day(); }
    // A value of 0 or below, a month above 12, a day beyond the month or an unchanged value is
    // ignored; otherwise the date takes the new part.
    void setYear(int y) { setDateElement(Element::Year, y); }
    void setMonth(int m) { setDateElement(Element::Month, m); }
    void setDay(int d) { setDateElement(Element::Day, d); }

    int StartOfWeek() const { return startOfWeek_; } // 0 = Sunday
    void setStartOfWeek(int d);
    bool ReadOnly() const { return readOnly_; }
    void setReadOnly(bool r) { readOnly_ = r; }
    bool UseCurrentDate() const { return useCurrentDate_; }
    void setUseCurrentDate(bool u) { useCurrentDate_ = u; }
    // Day names of the title row: 0 Catalan, any other value the short Spanish names.
    int Idioma() const { return idioma_; }
    void setIdioma(int i);

    int DesplacamentMes() const { return desplacament_; }
    QString TextCella(int col, int row) const;

    static int DiesDelMes(int year, int month);
    int DiesMesActual() const { return DiesDelMes(Year(), Month()); }
    static bool EsAnyDeTraspas(int year);

    // Moves by months (+1 or -1), keeping the day number when the new month has it.
    void CanviaMes(int mesos);
    void MesAnterior() { CanviaMes(-1); }
    void MesSeguent() { CanviaMes(1); }
    void AnyAnterior();
    void AnySeguent();

    void ActualitzaCalendari();

    std::function<void()> OnChange;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    enum class Element { Year, Month, Day };
    void setDateElement(Element e, int value);
    void changed();
    void clicked();

    QDate date_;
    int startOfWeek_ = 0;
    bool readOnly_ = false;
    bool useCurrentDate_ = true;
    int idioma_ = 0;
    int desplacament_ = 1;
    bool refilling_ = false;
};

} // namespace core
