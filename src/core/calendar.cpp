/*
 * Keeps one date and shows its month in a seven by seven grid. Changes of date, first weekday or
 * language end in ActualitzaCalendari, which works out the offset of day 1, rewrites the cells and
 * moves the selection. TextCella turns a cell into a day number through that offset, and the
 * selection uses the inverse. A click or cursor move goes back through TextCella to setDay, which
 * refills the grid and fires OnChange. refilling_ keeps the refill's own cursor moves out of that
 * loop.
 */
#include "core/calendar.h"

#include "ui/exceptions.h"

#include <QHeaderView>
#include <QResizeEvent>

#include <array>

namespace core {

namespace {

// Sunday first, as the weekday numbers of the grid count.
const std::array<const char*, 7> NomsDiaCatala = {"dg.", "dl.", "dt.", "dm.", "dj.", "dv.", "ds."};
const std::array<const char*, 7> NomsDiaCurts = {"Dom", "Lun", "Mar", "Mie", "Jue", "Vie", "Sab"};
const std::array<int, 12> DiesMesCalendari = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Qt counts Monday 1 to Sunday 7, so the remainder turns Sunday into 0 before 1 is added: Sunday
// gives 1, Monday 2, Saturday 7.
int weekdaySundayFirst(const QDate& d) {
    return d.dayOfWeek() % 7 + 1;
} // 1 = Sunday ... 7 = Saturday

} // namespace

TCalendar::TCalendar(QWidget* parent) : ui::StringGrid(parent) {
    setFixedCols(0);
    setFixedRows(1);
    setColCount(7);
    setRowCount(7);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    OnSelectCell = [this](int col, int row, bool& can) {
        // During a refill the read-only flag is passed over, so the selection can still be put on
        // the date's day; blank cells are refused in both cases.
        can = (refilling_ || !readOnly_) && !TextCella(col, row).isEmpty();
    };
    connect(this, &QTableWidget::cellClicked, this, [this] { ui::Protect([&] { clicked(); }); });
    // Moving with the keyboard picks the day as a click does.
    connect(this, &QTableWidget::currentCellChanged, this, [this] {
        if (!refilling_) ui::Protect([&] { clicked(); });
    });
    date_ = QDate::currentDate();
    ActualitzaCalendari();
}

bool TCalendar::EsAnyDeTraspas(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int TCalendar::DiesDelMes(int year, int month) {
    // Month 0, which an invalid QDate reports, gives 0 days, so TextCella then leaves the day
    // cells blank.
    if (month < 1 || month > 12) return 0;
    return DiesMesCalendari[size_t(month - 1)] + (month == 2 && EsAnyDeTraspas(year) ? 1 : 0);
}

void TCalendar::setDataCalendari(const QDate& d) {
    if (!d.isValid()) return;
    date_ = d;
    ActualitzaCalendari();
    changed();
}

void TCalendar::setDateElement(Element e, int value) {
    if (value <= 0) return;
    int y = Year(), m = Month(), d = Day();
    switch (e) {
    case Element::Year:
        if (value == y) return;
        y = value;
        break;
    case Element::Month:
        if (value > 12 || value == m) return;
        m = value;
        break;
    case Element::Day:
        if (value > DiesMesActual() || value == d) return;
        d = value;
        break;
    }
    // A day the new month lacks (31 going to April, 29 February to a common year) becomes the
    // month's last day rather than an impossible date.
    d = std::min(d, DiesDelMes(y, m));
    date_ = QDate(y, m, d);
    useCurrentDate_ = false;
    ActualitzaCalendari();
    changed();
}

void TCalendar::setStartOfWeek(int d) {
    // The double remainder brings negative values into 0 to 6 as well: -1 becomes 6 (Saturday) and
    // 8 becomes 1 (Monday).
    d = ((d % 7) + 7) % 7;
    if (d == startOfWeek_) return;
    startOfWeek_ = d;
    ActualitzaCalendari();
}

void TCalendar::setIdioma(int i) {
    idioma_ = i;
    ActualitzaCalendari();
}

QString TCalendar::TextCella(int col, int row) const {
    if (col < 0 || col > 6 || row < 0 || row > 6) return {};
    if (row == 0) {
        const size_t wd = size_t((col + startOfWeek_) % 7);
        return QString::fromLatin1(idioma_ == 0 ? NomsDiaCatala[wd] : NomsDiaCurts[wd]);
    }
    const int n = desplacament_ + col + (row - 1) * 7;
    return n >= 1 && n <= DiesMesActual() ? QString::number(n) : QString();
}

void TCalendar::ActualitzaCalendari() {
    refilling_ = true;
    struct Done {
        bool& b;
        ~Done() { b = false; }
    } done{refilling_};
    const QDate first(Year(), Month(), 1);
    // With weeks from Sunday and the 1st on a Wednesday this is 2 - 4 = -2, and column 3 of row 1
    // shows -2 + 3 = 1.
    desplacament_ = 2 - ((weekdaySundayFirst(first) - startOfWeek_ + 7) % 7);
    // Day 1 never takes the title row's place.
    if (desplacament_ == 2) desplacament_ = -5;
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c) {
            setCell(c, r, TextCella(c, r));
            if (QTableWidgetItem* it = item(r, c)) it->setTextAlignment(Qt::AlignCenter);
        }
    // Inverse of the sum in TextCella: with offset -2, day 15 gives 17, so column 3, row 3.
    const int k = Day() - desplacament_;
    setCurrent(k % 7, k / 7 + 1);
    viewport()->update();
}

void TCalendar::changed() {
    if (OnChange) OnChange();
}

void TCalendar::clicked() {
    if (currentRow() < 1 || currentColumn() < 0) return;
    const QString t = TextCella(currentColumn(), currentRow());
    if (!t.isEmpty()) setDay(t.toInt());
}

void TCalendar::CanviaMes(int mesos) {
    const int oldDay = Day();
    // Steps over the month's border by days, which lands in the neighbouring month for +1 or -1
    // only. From 31 January, +1 reaches 1 February, and the day is then cut to 28 or 29.
    const QDate from = mesos < 0 ? QDate(Year(), Month(), 1) : QDate(Year(), Month(), DiesMesActual());
    const QDate to = from.addDays(mesos);
    const int last = DiesDelMes(to.year(), to.month());
    const int day = last > oldDay ? oldDay : last;
    setDataCalendari(QDate(to.year(), to.month(), day));
}

void TCalendar::AnyAnterior() {
    // From 29 February OnChange fires twice, first for the 28th and then for the new year.
    if (Month() == 2 && Day() == 29 && EsAnyDeTraspas(Year())) setDay(28);
    setYear(Year() - 1);
}

void TCalendar::AnySeguent() {
    if (Month() == 2 && Day() == 29 && EsAnyDeTraspas(Year())) setDay(28);
    setYear(Year() + 1);
}

void TCalendar::resizeEvent(QResizeEvent* e) {
    ui::StringGrid::resizeEvent(e);
    // The seven columns and rows fill the control (inside its frame).
    const int g = 6 * (showGrid() ? 1 : 0);
    const int frame = 2 * frameWidth();
    // Six grid lines separate seven columns: a width of 300 with a frame of 2 gives (300 - 2 - 6)
    // / 7 = 41. The floor of 1 covers a control too small for its lines.
    setDefaultColWidth(std::max(1, (e->size().width() - frame - g) / 7));
    setDefaultRowHeight(std::max(1, (e->size().height() - frame - g) / 7));
}

} // namespace core
