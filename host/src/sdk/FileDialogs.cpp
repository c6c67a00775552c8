#include <DevaZazivi/FileDialogs.hpp>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

char* duplicate(std::string_view text) {
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (!out) return nullptr;
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    return out;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Dialogs wait here until the host answers them from its interface side.
class DialogQueue {
  public:
    static DialogQueue& instance() {
        static DialogQueue queue;
        return queue;
    }

    void open(std::function<void(char*)> completion) {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(completion));
        ++opened_;
    }

    void queueAnswer(const char* path) {
        std::lock_guard lock(mutex_);
        answers_.push_back(path && *path ? std::optional<std::string>(path) : std::nullopt);
    }

    void clearAnswers() {
        std::lock_guard lock(mutex_);
        answers_.clear();
    }

    int answerPending() {
        std::vector<std::pair<std::function<void(char*)>, std::optional<std::string>>> due;
        {
            std::lock_guard lock(mutex_);
            while (!pending_.empty()) {
                std::optional<std::string> answer;
                if (!answers_.empty()) {
                    answer = std::move(answers_.front());
                    answers_.pop_front();
                }
                due.emplace_back(std::move(pending_.front()), std::move(answer));
                pending_.pop_front();
            }
        }
        // Completion functions run outside the lock: they may open the next dialog.
        for (auto& [completion, answer] : due) {
            if (completion) completion(answer ? duplicate(*answer) : nullptr);
        }
        return static_cast<int>(due.size());
    }

    int opened() {
        std::lock_guard lock(mutex_);
        return opened_;
    }

  private:
    std::mutex mutex_;
    std::deque<std::function<void(char*)>> pending_;
    std::deque<std::optional<std::string>> answers_;
    int opened_ = 0;
};

}  // namespace

osdialog_filters* osdialog_filters_parse(const char* text) {
    if (!text) return nullptr;
    osdialog_filters* head = nullptr;
    osdialog_filters** tail = &head;
    std::string_view rest(text);
    while (!rest.empty()) {
        size_t end = rest.find(';');
        std::string_view entry = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        size_t colon = entry.find(':');
        std::string_view name = trimmed(entry.substr(0, colon));
        std::string_view patterns =
            colon == std::string_view::npos ? std::string_view() : entry.substr(colon + 1);
        if (name.empty() && trimmed(patterns).empty()) continue;

        auto* filter = static_cast<osdialog_filters*>(std::calloc(1, sizeof(osdialog_filters)));
        if (!filter) break;
        filter->name = duplicate(name);
        *tail = filter;
        tail = &filter->next;

        osdialog_filter_patterns** patternTail = &filter->patterns;
        while (!patterns.empty()) {
            size_t comma = patterns.find(',');
            std::string_view pattern = trimmed(patterns.substr(0, comma));
            patterns = comma == std::string_view::npos ? std::string_view() : patterns.substr(comma + 1);
            if (pattern.empty()) continue;
            auto* node =
                static_cast<osdialog_filter_patterns*>(std::calloc(1, sizeof(osdialog_filter_patterns)));
            if (!node) break;
            node->pattern = duplicate(pattern);
            *patternTail = node;
            patternTail = &node->next;
        }
    }
    return head;
}

void osdialog_filters_free(osdialog_filters* filters) {
    while (filters) {
        osdialog_filter_patterns* pattern = filters->patterns;
        while (pattern) {
            osdialog_filter_patterns* nextPattern = pattern->next;
            std::free(pattern->pattern);
            std::free(pattern);
            pattern = nextPattern;
        }
        osdialog_filters* next = filters->next;
        std::free(filters->name);
        std::free(filters);
        filters = next;
    }
}

void async_osdialog_file(osdialog_file_action, const char*, const char*, osdialog_filters*,
                         std::function<void(char*)> completion) {
    DialogQueue::instance().open(std::move(completion));
}

void async_dialog_filebrowser(bool, const char*, const char*, const char*,
                              std::function<void(char*)> completion) {
    DialogQueue::instance().open(std::move(completion));
}

namespace DevaZazivi::FileDialogHost {

void queueAnswer(const char* path) {
    DialogQueue::instance().queueAnswer(path);
}
void clearAnswers() {
    DialogQueue::instance().clearAnswers();
}
int answerPending() {
    return DialogQueue::instance().answerPending();
}
int openedCount() {
    return DialogQueue::instance().opened();
}

}  // namespace DevaZazivi::FileDialogHost
