// The exceptions of the forms layer and the application's exception hook.
//
// Qt is not exception safe: an exception must never leave a slot, an event handler or a virtual
// event function. Every handler the layer calls (OnClick, OnChange, data set events, ...) runs
// inside Protect(), which hands any exception to the application's handler and carries on, as the
// class library's message loop did. The program installs its own handler (the error log); until
// then the default handler shows the standard exception box.
#pragma once

#include "dbf/value.h"

#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>

namespace ui {

// An exception whose message is a QString (kept as UTF-8 for what()).
class Exception : public std::runtime_error {
public:
    explicit Exception(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The silent abort: it ends a handler (for instance a refused delete) and is neither logged nor
// shown by the application's handler.
class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};
[[noreturn]] void Abort();

// A field check of the program's tables; the record being edited stays in edit.
class ECamps : public Exception {
public:
    using Exception::Exception;
    ECamps(const QString& catala, const QString& castella); // picks the text by the language
};

// A text that does not convert to a number, an integer, a date or a logical, or a value that does
// not fit its field. Made from its kind and value, the message is in the program's language and
// names the field once one is known (the engine's own errors of that kind come here the same way).
class EConvertError : public Exception {
public:
    using Kind = dbf::ValueError::Kind;
    using Exception::Exception;
    EConvertError(Kind kind, const QString& value, const QString& field = {});
    explicit EConvertError(const dbf::ValueError& e);

    static QString Text(Kind kind, const QString& value, const QString& field);
    // Made from a kind and not yet naming a field: a data field adds its own name.
    bool NeedsField() const { return kind_ && field_.isEmpty(); }
    EConvertError WithField(const QString& field) const { return EConvertError(*kind_, value_, field); }

private:
    std::optional<Kind> kind_;
    QString value_, field_;
};

// A data set used in a state that does not allow the operation ("not in edit or insert mode").
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// A masked edit left with a required position blank.
class EMaskError : public Exception {
public:
    using Exception::Exception;
};

using ExceptionHandler = std::function<void(const std::exception&)>;

// Installs the application's handler; an empty function restores the default (ShowException).
// Returns the previous handler.
ExceptionHandler SetApplicationExceptionHandler(ExceptionHandler handler);

// Hands an exception to the application's handler. EAbort is dropped silently. A handler that
// throws itself falls back to ShowException, so the message is never lost.
void HandleException(const std::exception& e);
// Same for the exception being handled in a catch block (also for exceptions of other types).
void HandleCurrentException();

// The standard exception box: an error box with OK showing the message, a "." added when it does
// not end with one (as the class library did).
void ShowException(const std::exception& e);
void ShowExceptionMessage(const QString& message);

// Runs f; an exception goes to HandleException. True when f finished without one.
template <class F> bool Protect(F&& f) noexcept {
    try {
        std::forward<F>(f)();
        return true;
    } catch (...) {
        HandleCurrentException();
        return false;
    }
}

namespace detail {
template <class F, class Tuple, size_t... I> constexpr bool prefixInvocable(std::index_sequence<I...>) {
    return std::is_invocable_v<F&, std::tuple_element_t<I, Tuple>&...>;
}
// Calls f with as many of the leading arguments as it takes (a signal may pass more than a slot needs).
template <class F, class Tuple, size_t N = std::tuple_size_v<Tuple>> void callLongestPrefix(F& f, Tuple& t) {
    if constexpr (N == 0) {
        f();
    } else if constexpr (prefixInvocable<F, Tuple>(std::make_index_sequence<N>{})) {
        [&]<size_t... I>(std::index_sequence<I...>) {
            f(std::get<I>(t)...);
        }
        (std::make_index_sequence<N>{});
    } else {
        callLongestPrefix<F, Tuple, N - 1>(f, t);
    }
}
} // namespace detail

// Wraps a callable so that it can be connected to a Qt signal: the call runs inside Protect().
template <class F> auto Guarded(F f) {
    return [f = std::move(f)](auto&&... args) mutable noexcept {
        Protect([&] {
            auto t = std::forward_as_tuple(args...);
            detail::callLongestPrefix(f, t);
        });
    };
}

} // namespace ui
