// Printing a benchmark's figures beside their references, each ratio judged against its goal in
// the same run.
#pragma once

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace bench {

template<typename T> T Median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

/// The value at fraction q of the sorted values, between neighbours linearly.
inline double Quantile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    const double at = q * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(at);
    const std::size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (at - static_cast<double>(below));
}

/// The word printed beside a ratio whose goal is "at most goal".
inline const char *Verdict(double ratio, double goal)
{
    return ratio <= goal ? "met" : "missed";
}

/// A table of figures, each beside its reference, their ratio and the ratio's goal.
class Table
{
public:
    Table(std::string title, std::string own, std::string reference)
        : title_(std::move(title)), own_(std::move(own)), reference_(std::move(reference))
    { }

    /// A figure and its reference in the same unit; goal is the ratio's upper bound, if any.
    void Row(const std::string &what, double own, double reference, const char *unit,
             std::optional<double> goal = std::nullopt)
    {
        rows_.push_back({ what, own, reference, unit, goal });
    }

    void Print() const
    {
        std::printf("| %s | %s | %s | ratio | goal | |\n", title_.c_str(), own_.c_str(),
                    reference_.c_str());
        std::printf("|---|---|---|---|---|---|\n");
        for (const Line &line : rows_) {
            const double ratio = line.own / line.reference;
            const int digits = line.reference < 10 ? 2 : 1;
            std::printf("| %s | %.*f %s | %.*f %s | %.2f |", line.what.c_str(), digits, line.own,
                        line.unit, digits, line.reference, line.unit, ratio);
            if (line.goal)
                std::printf(" at most %.2f | %s |\n", *line.goal, Verdict(ratio, *line.goal));
            else
                std::printf(" | |\n");
        }
    }

private:
    struct Line
    {
        std::string what;
        double own;
        double reference;
        const char *unit;
        std::optional<double> goal;
    };
    std::string title_;
    std::string own_;
    std::string reference_;
    std::vector<Line> rows_;
};

} // namespace bench
