// A banded report over a dataset. A run (prepare) walks the dataset once, fires the report's and
// the bands' events and lays the bands out into pages; preview, printing and PDF files all use
// those pages, so events never run twice for one listing.
#pragma once

#include "band.h"
#include "page.h"

#include <memory>
#include <stdexcept>

class QWidget;

namespace report {

class ReportPrinter;
enum class PrintResult;

// A report that cannot run: a closed dataset, an element on a component that is not a band.
class ReportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Report : public Component {
public:
    explicit Report(std::string name = "QuickReport1");
    ~Report() override;
    std::string_view className() const override { return "TQuickRep"; }

    // The rows: each one prints the detail bands once. None: the detail bands print once.
    void setDataset(dbf::Dataset* ds) { dataset_ = ds; }
    dbf::Dataset* dataset() const { return dataset_; }
    // Rows for which this returns false are left out altogether: no bands, groups or sums.
    std::function<bool()> filter;

    PageSetup page;
    bool printIfEmpty = true;    // an empty dataset still gives a page with its headers and summary
    bool showPrintDialog = true; // print() asks the user first

    // Events of the whole run: beforePrint may refuse the run (printReport = false).
    std::function<void(Report&, bool& printReport)> beforePrint;
    std::function<void(Report&)> afterPrint;

    // Texts of data fields and sums; without one a value prints as Value::toString().
    Formatter formatter;
    QString dateFormat = QStringLiteral("dd/MM/yyyy");
    QString timeFormat = QStringLiteral("HH:mm:ss");
    std::function<QDateTime()> clock; // the run's date and time; the system clock when unset

    // Building.
    Band& addBand(BandType type, std::string name, int height);
    Group& addGroup(std::string name, std::string field, Band* header, Band* footer);
    Group& addGroup(std::string name, std::function<std::string()> key, Band* header, Band* footer);
    DetailLink& addDetailLink(std::string name, dbf::Dataset* ds, Band* detailBand);

    // A new element owned by the report, on `band` (nullptr: on none).
    template <class T> T& create(std::string name, Band* band) {
        auto e = std::make_unique<T>(this, std::move(name), band);
        T& ref = *e;
        adopt(std::move(e));
        return ref;
    }
    // The same on the band named `bandName`: when no component has that name the element stays
    // on no band (it never prints); a name that belongs to something else than a band throws.
    template <class T> T& create(std::string name, std::string_view bandName) {
        return create<T>(std::move(name), bandNamed(bandName));
    }

    // Look-up in creation order, names compared exactly.
    Component* findComponent(std::string_view name) const;
    template <class T> T* find(std::string_view name) const { return dynamic_cast<T*>(findComponent(name)); }
    Band* findBand(std::string_view name) const { return find<Band>(name); }
    Element* findElement(std::string_view name) const { return find<Element>(name); }
    const std::vector<Component*>& components() const { return components_; }
    std::vector<Component*> componentsOfClass(std::string_view className) const;
    template <class T> std::vector<T*> all() const {
        std::vector<T*> out;
        for (Component* c : components_)
            if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
        return out;
    }
    const std::vector<Band*>& bands() const { return bandOrder_; }
    const std::vector<Group*>& groups() const { return groupOrder_; }
    const std::vector<DetailLink*>& detailLinks() const { return linkOrder_; }

    // Running. prepare() lays the whole report out; it needs a QGuiApplication (fonts).
    std::shared_ptr<const Document> prepare();
    std::shared_ptr<const Document> document() const { return document_; }
    // From an event: stop the run at the next band; the pages made so far are marked cancelled.
    void cancel() { cancelRequested_ = true; }
    bool cancelled() const { return document_ && document_->cancelled; }
    bool running() const { return running_; }
    int pageNumber() const { return pageNumber_; } // the page being laid out

    // Prepares, hands the pages to the printer object and opens its preview.
    void preview(QWidget* parent = nullptr);
    // Prepares and prints, through the print dialog when showPrintDialog is set.
    PrintResult print(QWidget* parent = nullptr);
    // Prepares and writes every page to a PDF file.
    PrintResult exportPdf(const QString& path);

    // The printer object the report goes through; the program-wide one unless set.
    void setPrinter(ReportPrinter* p) { printer_ = p; }
    ReportPrinter& printer() const;

private:
    friend class Layout;
    void adopt(std::unique_ptr<Element> e);
    Band* bandNamed(std::string_view name) const;

    dbf::Dataset* dataset_ = nullptr;
    std::vector<std::unique_ptr<Band>> bands_;
    std::vector<std::unique_ptr<Element>> elements_;
    std::vector<std::unique_ptr<Group>> groups_;
    std::vector<std::unique_ptr<DetailLink>> links_;
    std::vector<Component*> components_;
    std::vector<Band*> bandOrder_;
    std::vector<Group*> groupOrder_;
    std::vector<DetailLink*> linkOrder_;
    std::shared_ptr<const Document> document_;
    ReportPrinter* printer_ = nullptr;
    bool cancelRequested_ = false;
    bool running_ = false;
    int pageNumber_ = 0;
};

} // namespace report
