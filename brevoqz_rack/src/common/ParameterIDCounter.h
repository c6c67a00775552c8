#pragma once

#include <memory>

// Hands out parameter identifiers before they are known: each registration takes a promise from the
// chain, and once every parameter is registered the chain is walked and numbered in order.
class ParameterIDCounter {
  public:
    struct ParameterIDPromise {
        std::shared_ptr<ParameterIDPromise> next;
        int value{-1};
    };

    ParameterIDCounter() : head(std::make_shared<ParameterIDPromise>()), tail(head) {}

    // Returns the current tail and appends a fresh promise behind it.
    std::shared_ptr<ParameterIDPromise> next() {
        auto fresh = std::make_shared<ParameterIDPromise>();
        tail->next = fresh;
        auto res = tail;
        tail = fresh;
        return res;
    }

    // Numbers the promises 0, 1, 2 ... in chain order.
    void resolve() const {
        int n = 0;
        for (auto* p = head.get(); p; p = p->next.get()) p->value = n++;
    }

    ~ParameterIDCounter() {
        // Unlink iteratively so a long chain is not freed by deep recursion.
        auto p = std::move(head);
        tail.reset();
        while (p) p = std::move(p->next);
    }

    ParameterIDCounter(const ParameterIDCounter&) = delete;
    ParameterIDCounter& operator=(const ParameterIDCounter&) = delete;

    std::shared_ptr<ParameterIDPromise> head;
    std::shared_ptr<ParameterIDPromise> tail;
};
