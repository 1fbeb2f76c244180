// Message boxes and the six shared dialogs of the program.
//
// Every box goes through MessageDlg. When a message responder is installed (tests, or a run without
// a screen) the box is not shown: the responder receives the request and returns the button.
#pragma once

#include <QString>

#include <deque>
#include <functional>
#include <vector>

namespace ui {

// Modal results, with the class library's values (forms, buttons and message boxes share them).
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
};

enum class MsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// A set of buttons; combine with |.
enum MsgDlgBtn : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
};
using MsgDlgButtons = unsigned;
constexpr MsgDlgButtons mbYesNo = mbYes | mbNo;
constexpr MsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr MsgDlgButtons mbOKCancel = mbOK | mbCancel;

struct MessageRequest {
    QString text;
    QString caption;
    MsgDlgType type = MsgDlgType::mtInformation;
    MsgDlgButtons buttons = mbOK;
    int helpContext = 0;
};

// Returns the modal result of the button chosen (mrYes, mrNo, mrOk, ...).
using MessageResponder = std::function<int(const MessageRequest&)>;

// Installs a responder; an empty function shows real boxes again. Returns the previous one.
MessageResponder SetMessageResponder(MessageResponder responder);

// Shows a box of a type with buttons and returns the modal result of the button pressed (Esc or the
// window's close gives mrCancel when there is a Cancel button, else mrNo or mrOk).
int MessageDlg(const QString& text, MsgDlgType type, MsgDlgButtons buttons, int helpContext = 0);
// A plain box with OK and the application's title.
void ShowMessage(const QString& text);

// The caption of a box of each type and the texts of the buttons, in the program's language.
QString MessageCaption(MsgDlgType type);
QString ButtonText(MsgDlgBtn button);

// Installs itself as the responder for its lifetime and records every request. Answers come from
// the queue given (one per box, in order); when it runs out, the default answer is returned.
class ScopedMessageResponder {
public:
    explicit ScopedMessageResponder(int defaultAnswer = mrOk, std::deque<int> answers = {});
    ~ScopedMessageResponder();
    ScopedMessageResponder(const ScopedMessageResponder&) = delete;
    ScopedMessageResponder& operator=(const ScopedMessageResponder&) = delete;

    void queue(int answer) { answers_.push_back(answer); }
    const std::vector<MessageRequest>& requests() const { return requests_; }
    const MessageRequest& last() const { return requests_.back(); }
    bool empty() const { return requests_.empty(); }
    void clear() { requests_.clear(); }

    // Called for each request before it is answered (for example to check the state of a form).
    std::function<void(const MessageRequest&)> onRequest;

private:
    int defaultAnswer_;
    std::deque<int> answers_;
    std::vector<MessageRequest> requests_;
    MessageResponder previous_;
};

// The shared dialogs; each shows one box with its text in the program's language.
int PreguntaGravar();                                           // Yes / No
int PreguntaPerdre();                                           // Yes / No
void AvisRegistreGravat(const QString& codi);                   // information
// The same, when the automatic number `usat` was taken already and the record went to `codi`.
void AvisRegistreGravat(const QString& codi, const QString& usat); // information
void AvisCodiExisteix(const QString& codi, const QString& nom); // error
int PreguntaEsborrar(const QString& nom);                       // Yes / No
int PreguntaImprimirFitxa();                                    // Yes / No

void Beep();

} // namespace ui
