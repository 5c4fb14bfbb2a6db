/* grd_mtree.cpp - the grid math of a variable request.
 * The parsed request is a tree in prefix order (flag = kind + 10 * depth);
 * GRD_calc_var evaluates its function entries into the grid table from
 * the deepest level up, each with the operands GRD_find_param_grids
 * gathers from the entries after it, then converts the components of its
 * vectors to their units.  No state of its own. */
#include "zemgrd.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr float MISS = static_cast<float>(MISSING);

/* Trace of each node evaluated, and the refusals. */
constexpr M_type TRACE_NODE = 0x40000000;
constexpr M_type WARN_TREE = 0x40;

/* Marks the positions of a gather that hold no constant (the end of the
 * list), apart from a constant that could not be read (MISSING). */
const float NO_CONSTANT = std::nanf("");

/* Gathering with no count stops here at the latest. */
constexpr int GATHER_LIMIT = 1000;

/* Kinds that take part as operands of a node one level up. */
bool operand_kind(int k)
{
    return k == VKIND_REG || k == VKIND_SUBREG || k == VKIND_FUNC || k == VKIND_SUBFUNC ||
           k == VKIND_FUNC_VECT || k == VKIND_SUBFUNC_VECT;
}

/* A constant operand is written '#' and the number; MISSING when no
 * number follows. */
float constant_of(const char *name)
{
    char *end = nullptr;
    const float v = std::strtof(name + 1, &end);
    return end == name + 1 ? MISS : v;
}

/* The second result of a two-result node is the entry right after it. */
bool second_result(int ind)
{
    const int k = VAR_get_flag(ind) % 10;
    return k == VKIND_FUNC_VECT || k == VKIND_SUBFUNC_VECT;
}

/* Converts a result slot to the entry's units and labels it with its
 * forecast time; a result whose units cannot be converted is dropped. */
void finish_slot(GRD_report *g, const char *units)
{
    /* with no units asked the label is still rebuilt from the result's */
    if (!units || !units[0]) {
        GRD_units(g, "");
    } else if (GRD_convert_units(g, units, "GRD_calc_var") != 0) {
        GRD_free(g);
        return;
    }
    DATE_make_label_for_time(g->time, g->model, &g->date, g->datim, sizeof g->datim);
}

/* A vector's units are had as a scalar's are: both components converted
 * through the unit table, or both dropped when it cannot convert them (a
 * relabelled pair would draw its m/s values as the units asked).  The
 * components are those the vector plot draws: after a vector entry, or
 * the arguments of a plotting function of vector type. */
void vector_units(int ind)
{
    const char *units = VAR_get_units(ind);
    if (!units[0]) return;
    const bool vect = VAR_is_plot_VECT(ind);
    const bool plot_func = VAR_is_plot_FUNC(ind) && GRD_is_plot_func(VAR_get_name(ind));
    if (!VAR_is_type_VECT(ind) || (!vect && !plot_func)) return;
    GRD_report *parts[3] = {};
    GRD_find_param_grids(ind + 1, 2, plot_func ? 1 : 0, parts, nullptr);
    if (!parts[0] || !parts[1] || !parts[0]->grid || !parts[1]->grid) return;
    if (GRD_convert_units(parts[0], units, "GRD_calc_var") == 0 &&
        GRD_convert_units(parts[1], units, "GRD_calc_var") == 0)
        return;
    GRD_free(parts[0]);
    GRD_free(parts[1]);
}

} // namespace

int GRD_find_param_grids(int start, int num, int level, GRD_report **grds, float *values)
{
    if (!grds) return start;
    const int limit = num < 0 ? GATHER_LIMIT : num;
    const int n = VAR_get_num();
    GRD_report *table = GRD_get_grids();
    int p = 0, ind = start < 0 ? 0 : start;
    for (; ind < n && p < limit; ind++) {
        const int flag = VAR_get_flag(ind);
        if (p > 0 && flag < 10 * level) break;
        const int rel = flag - 10 * level;
        if (rel < 0 || rel > 9 || !operand_kind(rel)) continue;
        if (values && VAR_get_type(ind) == PLOT_const) {
            values[p] = constant_of(VAR_get_name(ind));
            grds[p] = nullptr;
        } else {
            grds[p] = &table[ind];
            if (ind > 0 && VAR_get_flag(ind - 1) % 10 == VKIND_VECT) table[ind].var = table[ind - 1].var;
        }
        p++;
        if (p == limit) break;
    }
    grds[p] = nullptr;
    return ind < n ? ind : n;
}

int GRD_calc_var()
{
    const int n = VAR_get_num();
    int deepest = 0;
    for (int j = 0; j < n; j++) deepest = std::max(deepest, VAR_get_flag(j) / 10);
    GRD_report *table = GRD_get_grids();

    for (int i = deepest - 1; i >= 0; i--) {
        for (int j = 0; j < n; j++) {
            GRD_report *slot = &table[j];
            if (slot->source != 0 || !VAR_is_calc_GRID(j) || VAR_get_flag(j) / 10 != i) continue;
            const char *name = VAR_get_name(j);
            MESS_print(TRACE_NODE, "GRIDMATH: %d %d %s\n", j, VAR_get_flag(j), name);

            /* its operands follow it one level down; one further up, or
             * none at all, is no operand of this node */
            const bool two = j + 1 < n && second_result(j + 1);
            const int start = two ? j + 2 : j + 1;
            if (start >= n || VAR_get_flag(start) / 10 != i + 1) {
                MESS_print(WARN_TREE, "GRD_calc_var: No operands for %s\n", name);
                continue;
            }

            GRD_copy_info(slot, &table[j + 1]);
            VAR_make_datatype(slot->time, slot->ltype, slot->level, slot->var, slot->units, slot->info);

            /* every operand is gathered, so that a node with more than
             * the operand table holds is refused, not cut */
            GRD_report *found[VAR_MAX_ENTRIES + 1];
            float consts[VAR_MAX_ENTRIES + 1];
            for (float &v : consts) v = NO_CONSTANT;
            GRD_find_param_grids(start, VAR_MAX_ENTRIES, i + 1, found, consts);
            int count = 0;
            bool readable = true;
            for (; count < VAR_MAX_ENTRIES && (found[count] || !std::isnan(consts[count])); count++)
                readable = readable && (found[count] || consts[count] != MISS);
            if (!readable) {
                MESS_print(WARN_TREE, "GRD_calc_var: Invalid constant for %s\n", name);
                continue;
            }
            const int first = two ? 2 : 1;
            /* the list ends with an empty slot within the table */
            if (first + count >= GRD_MATH_SLOTS) {
                MESS_print(WARN_TREE, "GRD_calc_var: Too many operands for %s: %d\n", name, count);
                continue;
            }

            /* constants of an earlier node must not stand in this one's list */
            GRD_report *grds[GRD_MATH_SLOTS] = {};
            float vals[GRD_MATH_SLOTS];
            for (float &v : vals) v = MISS;
            grds[0] = slot;
            if (two) grds[1] = &table[j + 1];
            for (int k = 0; k < count; k++) {
                grds[first + k] = found[k];
                vals[first + k] = found[k] ? MISS : consts[k];
            }

            MESS_print(M_mess, "Performing grid math: %s\n", name);
            if (!GRD_math(name, grds, vals)) continue;
            finish_slot(slot, VAR_get_units(j));
            if (two) {
                finish_slot(&table[j + 1], VAR_get_units(j));
                j++;
            }
        }
    }
    for (int j = 0; j < n; j++) vector_units(j);
    return 1;
}
