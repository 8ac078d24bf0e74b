/*
 * Serves overwrite answers in the order they were queued, first from the constructor's list and
 * then from Then, and records each question's text in questions; Unused reports how many answers
 * were never asked for.
 */
#pragma once

#include "albumclasses.h"

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

// Answers the overwrite question from a script and records every question.
class ScriptedPrompt : public zendrik::OverwritePrompt {
public:
    ScriptedPrompt() = default;
    ScriptedPrompt(std::initializer_list<zendrik::OverwriteAnswer> answers) : FAnswers(answers) {}

    zendrik::OverwriteAnswer Ask(const std::string& text) override
    {
        questions.push_back(text);
        // A question with no answer left throws, so a test whose run asks more than its script
        // allows fails instead of going on with an invented answer.
        if (FAnswers.empty())
            throw std::logic_error("unexpected question: " + text);
        auto answer = FAnswers.front();
        FAnswers.pop_front();
        return answer;
    }

    void Then(zendrik::OverwriteAnswer answer) { FAnswers.push_back(answer); }
    size_t Unused() const { return FAnswers.size(); }

    std::vector<std::string> questions;

private:
    std::deque<zendrik::OverwriteAnswer> FAnswers;
};
