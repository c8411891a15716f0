#include "plant/PlantWhere.h"

namespace plant {

Where WhereOf(const store::RecordsFilter& filter) {
    Where where;
    std::vector<std::string> terms;
    const auto param = [&where](std::string value) {
        where.Params.push_back(std::move(value));
        return "$" + std::to_string(where.Params.size());
    };
    // A bound is a prefix of the time texts: from it on, and up to every
    // text that starts with the upper bound.
    if (filter.From) terms.push_back("time >= " + param(*filter.From) + "::text");
    if (filter.To) {
        const std::string to = param(*filter.To);
        terms.push_back("left(time, char_length(" + to + "::text)) <= " + to + "::text");
    }
    if (filter.Station) terms.push_back("station = " + param(*filter.Station) + "::text");
    if (filter.Job) terms.push_back("job = " + param(*filter.Job) + "::text");
    if (filter.WorkOrder) terms.push_back("work_order = " + param(*filter.WorkOrder) + "::text");
    if (filter.Series) terms.push_back("series = " + param(*filter.Series) + "::text");
    if (filter.Serial) terms.push_back("serial = " + param(std::to_string(*filter.Serial)) + "::bigint");
    if (filter.Channel) terms.push_back("channel = " + param(std::to_string(*filter.Channel)) + "::integer");
    for (size_t i = 0; i < terms.size(); ++i) where.Sql += (i == 0 ? " WHERE " : " AND ") + terms[i];
    return where;
}

}  // namespace plant
