#pragma once
// The host's asynchronous file dialogs and the file-filter lists they take.
//
// A dialog call returns at once; the host calls the completion function later, once, from its
// interface side (never from the audio thread), with the chosen path in a buffer from malloc that
// the completion function releases with free(), or with nullptr when the dialog was cancelled.
#include <functional>

// A filter list: entries "Name:ext1,ext2" separated by ';', for example "WAV:wav,WAV".
struct osdialog_filter_patterns {
    char* pattern;
    osdialog_filter_patterns* next;
};

struct osdialog_filters {
    char* name;
    osdialog_filter_patterns* patterns;
    osdialog_filters* next;
};

enum osdialog_file_action {
    OSDIALOG_OPEN = 0,
    OSDIALOG_OPEN_DIR = 1,
    OSDIALOG_SAVE = 2,
};

// Returns null for an empty or null text. Free the list with osdialog_filters_free.
osdialog_filters* osdialog_filters_parse(const char* text);
void osdialog_filters_free(osdialog_filters* filters);

// `path` is the start folder (may be null), `filename` the suggested name (may be null); the
// filters are read during the call only.
void async_osdialog_file(osdialog_file_action action, const char* path, const char* filename,
                         osdialog_filters* filters, std::function<void(char*)> completion);

// `filters` is a comma-separated list of extensions with their dots (".wav,.WAV"); `startPath` may
// be null.
void async_dialog_filebrowser(bool saveMode, const char* filters, const char* startPath, const char* title,
                              std::function<void(char*)> completion);

namespace DevaZazivi {

// The host's side of the dialogs: headless, a dialog is answered from a queue of answers the host
// was given (each answer a path, or empty to cancel); with no answer left it is cancelled.
namespace FileDialogHost {
void queueAnswer(const char* path);  // nullptr or "" queues a cancel
void clearAnswers();
// Calls the completion functions of the dialogs opened since the last call. The host calls this
// from its interface side; returns how many dialogs were answered.
int answerPending();
int openedCount();
}  // namespace FileDialogHost

}  // namespace DevaZazivi
