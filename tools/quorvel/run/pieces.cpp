// Each piece is an ordinary run on the piece's own range in x - centre, so that terms, the
// weight, the type and --rounded mean for a piece what they mean for one polynomial, and a
// piece's polynomial is the one a single run on that range prints.
#include "run/pieces.h"

#include "formats/type_rounding.h"
#include "output/printed_pieces.h"
#include "run/approximate.h"
#include "run/piece_joins.h"
#include "run/piece_plot.h"
#include "run/quorvel_version.h"

#include "zil/base/stopwatch.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <memory>
#include <thread>
#include <vector>

using zil::real;

namespace {

// A sum that cancels to zero may leave its sign; an end or a place is then plain 0.
real plain_zero(real const &v)
{
    return v == zil::real_zero() ? zil::real_zero() : v;
}

bool identifier_char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The ends of n equal pieces of [xmin, xmax]: the inner ones rounded to the type, so that the
// printed table holds them exactly; empty where two of them fall on the same value.
// End i of n equal pieces, an inner one rounded to the type.
real end_of(real const &xmin, real const &xmax, int64_t i, int64_t n, output_type const &type)
{
    if (i == 0) return xmin;
    if (i == n) return xmax;
    return plain_zero(round_to_type(xmin + (xmax - xmin) * real(i) / real(n), type));
}

zil::array<real> piece_ends(real const &xmin, real const &xmax, int n, output_type const &type)
{
    zil::array<real> ends;
    ends.push(xmin);
    for (int i = 1; i < n; i++) {
        real const e = end_of(xmin, xmax, i, n, type);
        if (!(e > ends.last())) return {};
        ends.push(e);
    }
    if (!(xmax > ends.last())) return {};
    ends.push(xmax);
    return ends;
}

// The centre of a free piece: a value of the type near its middle from which the type subtracts
// every x of the piece exactly (Sterbenz's lemma: x within a factor 2 of the centre), so that
// t = x - centre is the t the polynomial was solved and proven for. Near 0, where no centre
// keeps every x within a factor 2 (hi more than 4 lo), the centre is 0 and t is x itself.
real exact_centre(real const &lo, real const &hi, output_type const &type)
{
    if (!(lo > real(0)) && !(hi < real(0))) return real(0);
    real const a = abs(lo) < abs(hi) ? abs(lo) : abs(hi);
    real const b = abs(lo) < abs(hi) ? abs(hi) : abs(lo);
    if (b > a * real(4)) return real(0);
    real const middle = round_to_type((a + b) / real(2), type);
    real c = middle;
    real const high = round_to_type(a * real(2), type);
    if (c > high) c = high;
    // An end of the run that the type does not hold may round the bracket past it: the
    // middle then stays, and the header says the type rounds t there.
    if (!(c * real(2) >= b && a * real(2) >= c)) c = middle;
    return lo < real(0) ? -c : c;
}

run_result refuse(run_settings const &settings)
{
    if (settings.split && settings.target_error_text.count() == 0)
        return run_failed("--split needs --target: the error every piece must reach");
    if (settings.split && settings.pieces > 0)
        return run_failed("--split chooses the number of pieces; --pieces fixes it");
    if (settings.split && settings.degree == 0)
        return run_failed("--split needs --degree: the pieces share one degree");
    if (!settings.split && settings.target_error_text.count() > 0 && settings.degree > 0)
        return run_failed("--target and --degree cannot be used together");
    if (settings.continuous && settings.degree == 0)
        return run_failed("--continuous needs --degree: the joined pieces share one degree");
    if (settings.continuous && settings.degree < 2)
        return run_failed("--continuous needs degree 2 or more: a line through both shared "
                          "values leaves nothing to choose");
    if (settings.continuous &&
        (settings.terms != run_settings::term_option::none || settings.fixes.m_count > 0))
        return run_failed("--continuous chooses every power of each piece; it cannot take "
                          "--odd, --even, --terms or --fix");
    if (settings.continuous && settings.rounded)
        return run_failed("--continuous sets each piece's constant coefficient to meet the "
                          "piece before; it cannot take --rounded yet");
    // The shared values are met where Horner's rule without fma computes each piece's upper
    // end in the type; another scheme rounds there otherwise.
    if (settings.continuous && (settings.fma || settings.form == print_form::estrin))
        return run_failed("--continuous meets each piece's end by Horner's rule as printed; it "
                          "cannot take --fma or --form estrin yet");
    if (settings.denominator >= 0)
        return run_failed("--pieces and --split print polynomials; -d M/N asks for a rational "
                          "function");
    if (settings.form != print_form::horner && settings.form != print_form::estrin)
        return run_failed("--pieces prints each piece by Horner or Estrin in x - centre: it "
                          "needs --form horner or estrin");
    // Constant arrays came with GLSL 1.20 and, on ES, 3.00; "any version" includes 1.00.
    int const glsl = settings.target.glsl_version;
    if (settings.target.kind == language::glsl && (glsl < 120 || glsl == 100))
        return run_failed("--pieces prints constant arrays, which GLSL has from 120 and 300 es: "
                          "it needs --glsl-version 300 es or later");
    // The tables hold values of float, double or long double, evaluated in that type alone: an
    // option that would change the code or prove it otherwise is refused rather than dropped.
    const char *other = settings.certificate        ? "--certificate"
                        : settings.fixed.present()  ? "--fixed"
                        : !settings.formats.empty() ? "--formats or --double-double"
                        : settings.type.precision == half_output.precision ? "--half"
                                                                           : nullptr;
    if (other)
        return run_failed("--pieces prints plain Horner tables; it cannot take %s yet", other);
    return run_passed();
}

// The pieces' solves follow no counter of their own (one per piece would fill the terminal);
// only a request to stop reaches them. The caller's observer is asked on the caller's thread
// alone, and the pieces on other threads read its last answer.
class stop_only : public solve_observer
{
  public:
    explicit stop_only(solve_observer *outer) : m_outer(outer), m_caller(std::this_thread::get_id())
    {
    }
    bool cancelled() override
    {
        if (m_outer && std::this_thread::get_id() == m_caller && m_outer->cancelled())
            m_stopped = true;
        return m_stopped;
    }

  private:
    solve_observer *m_outer;
    std::thread::id m_caller;
    std::atomic<bool> m_stopped{false};
};

struct piece_runs
{
    run_result fault = run_passed();
    printed_pieces printed;
};

// How the pieces share the processors this process may use: an engine for each processor,
// solving on its own thread alone, where the pieces are at least as many. A piece's solve is
// small and keeps an engine's workers busy only in part, and their hand-overs cost more than
// they save when every processor has a solve of its own. Fewer pieces get the processors
// left over as workers of their engines.
struct engine_share
{
    int engines = 1;
    int workers = 0;
};

engine_share piece_engines(int64_t pieces)
{
    cpu_set_t set;
    int cpus = 1;
    if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = CPU_COUNT(&set);
    engine_share share;
    share.engines = int(std::max<int64_t>(1, std::min<int64_t>(pieces, cpus)));
    share.workers = std::min(minimax_engine::default_workers, cpus / share.engines - 1);
    return share;
}

// task(engine, i) for every i below n, the pieces shared out over the engines as they finish.
template <class Task> void on_engines(minimax_engine &engine, int64_t n, Task const &task)
{
    std::atomic<int64_t> next{0};
    auto work = [&](minimax_engine &e) {
        for (int64_t i = next++; i < n; i = next++) task(e, i);
    };
    engine_share const share = piece_engines(n);
    std::vector<std::unique_ptr<minimax_engine>> engines;
    std::vector<std::thread> threads;
    // The run's own engine where it is what a piece would get anyway.
    bool const own = share.workers == minimax_engine::default_workers;
    for (int k = own ? 1 : 0; k < share.engines; k++)
        engines.push_back(std::make_unique<minimax_engine>(share.workers));
    for (int k = 1; k < share.engines; k++)
        threads.emplace_back(work, std::ref(*engines[own ? k - 1 : k]));
    work(own ? engine : *engines[0]);
    for (std::thread &t : threads) t.join();
}

struct piece_run
{
    run_result result;
    printed_piece piece;
    zil::String centre_text;
};

// One piece as a run of its own on [lo - centre, hi - centre] in x - centre.
void run_piece(minimax_engine &engine, run_settings const &settings, solve_observer *stop,
               piece_run *out)
{
    printed_piece &piece = out->piece;
    // Pieces that meet their neighbours start at their lower end, where they are their
    // constant coefficient in any arithmetic.
    piece.centre = settings.continuous ? piece.lo : exact_centre(piece.lo, piece.hi, settings.type);
    zil::String const centre = hex_text(piece.centre);
    run_settings one = settings;
    one.pieces = 0;
    one.split = false;
    one.continuous = false;
    one.json = false;
    one.plot = false;
    one.f_text = shifted_text(settings.f_text, centre);
    if (settings.weighted) one.g_text = shifted_text(settings.g_text, centre);
    one.xmin_text = hex_text(piece.lo - piece.centre);
    one.xmax_text = hex_text(piece.hi - piece.centre);
    zil::stopwatch clock;
    out->result = approximate(engine, one, stop);
    piece.ms = clock.elapsed_ms();
    run_result const &r = out->result;
    if (!r.ok) return;
    for (int k = 0; k <= r.coefficients.degree(); k++)
        piece.coefficients.push(r.coefficients.m_coefficients[k]);
    piece.computed = r.figures.computed;
    piece.printed = r.figures.printed;
    piece.printed_at = plain_zero(r.figures.printed_at + piece.centre);
    piece.exact = r.computed;
    piece.reference = r.reference;
    piece.iterations = r.iterations;
    // The piece's own run proved its polynomial as printed, in its variable, on its range.
    piece.certified = r.certified;
    write_literals(&piece, settings.type, settings.literals);
}

run_result piece_fault(int64_t i, printed_piece const &piece, zil::String const &message)
{
    // The piece's run speaks of its own variable, which the message names.
    return run_failed("piece %lld [%s, %s], in x - %s: %s", (long long)i,
                      zil::text_of(piece.lo, 8).c_str(), zil::text_of(piece.hi, 8).c_str(),
                      zil::text_of(piece.centre, 8).c_str(), message.c_str());
}

// The most solves of a joined piece that its proofs send back (as for a single run).
constexpr int piece_proof_rounds = 4;

// The free pieces joined: at each inner end the value of the type nearest the mean of the
// two free polynomials there, which both pieces then take, each solved again side by side.
// Where the free pieces' errors at the end agree in sign the joint costs little; where they
// are opposite, the shared value lies near f and both pieces pay.
void join_pieces(minimax_engine &engine, run_settings const &settings,
                 std::vector<piece_run> const &runs, solve_observer *stop, piece_runs *out)
{
    zil::array<printed_piece> &pieces = out->printed.pieces;
    int64_t const n = pieces.m_count;
    real free = 0;
    for (printed_piece const &piece : pieces)
        if (piece.printed > free) free = piece.printed;
    std::vector<piece_join> joins(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; i++) {
        joins[i].lo = pieces[i].lo;
        joins[i].hi = pieces[i].hi;
        joins[i].left = i > 0;
        joins[i].right = i + 1 < n;
        if (i == 0) continue;
        real const below = runs[i - 1].result.computed.eval(pieces[i].lo - pieces[i - 1].lo);
        real const above = runs[i].result.computed.eval(real(0));
        joins[i].at_lo = round_to_type((below + above) / real(2), settings.type);
        joins[i - 1].at_hi = joins[i].at_lo;
    }
    std::vector<joined_piece> joined(static_cast<size_t>(n));
    on_engines(engine, n, [&](minimax_engine &e, int64_t i) {
        joined[i] = join_piece(e, settings, joins[i], stop);
    });
    for (int64_t i = 0; i < n; i++)
        if (!joined[i].ok) {
            out->fault = piece_fault(i, pieces[i], joined[i].message);
            return;
        }
    // In order: each piece starts where the code of the one before ends, a few units of the
    // type from the shared value at most.
    auto chain = [&](int64_t i) {
        if (i > 0)
            joined[i].coefficients[0] = value_in_type(joined[i - 1].coefficients, pieces[i].lo,
                                                      pieces[i - 1].lo, settings.type);
    };
    for (int64_t i = 1; i < n; i++) chain(i);
    std::vector<int64_t> measure(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; i++) measure[i] = i;
    // A point where the proof finds a joined piece's error above the measured one joins that
    // piece's samples and the piece is joined again, as a single run is solved again; the
    // piece after it then starts from the new code's end and is measured again too.
    for (int round = 1;; round++) {
        on_engines(engine, static_cast<int64_t>(measure.size()), [&](minimax_engine &e, int64_t k) {
            int64_t const i = measure[k];
            joined[i] = printed_error(e, settings, pieces[i].lo, pieces[i].hi, joined[i]);
            if (settings.certify && joined[i].ok)
                joined[i] = certified_join(e, settings, pieces[i].lo, pieces[i].hi, joined[i]);
        });
        std::vector<int64_t> again;
        for (int64_t i : measure)
            if (!joined[i].ok && joined[i].missed) again.push_back(i);
        if (again.empty() || round == piece_proof_rounds) break;
        on_engines(engine, static_cast<int64_t>(again.size()), [&](minimax_engine &e, int64_t k) {
            int64_t const i = again[k];
            joined[i] = join_piece(e, settings, joins[i], stop, joined[i].features);
        });
        measure.clear();
        for (int64_t i : again) {
            if (!joined[i].ok) break;
            chain(i);
            if (measure.empty() || measure.back() != i) measure.push_back(i);
            if (i + 1 < n) {
                chain(i + 1);
                measure.push_back(i + 1);
            }
        }
        if (measure.empty()) break;
    }
    for (int64_t i = 0; i < n; i++) {
        printed_piece &piece = pieces[i];
        if (!joined[i].ok) {
            out->fault = piece_fault(i, piece, joined[i].message);
            return;
        }
        piece.coefficients = joined[i].coefficients;
        piece.computed = joined[i].computed;
        piece.printed = joined[i].printed;
        piece.printed_at = plain_zero(joined[i].printed_at + piece.lo);
        write_literals(&piece, settings.type, settings.literals);
        piece.exact = joined[i].exact;
        piece.reference = joined[i].reference;
        piece.certified = joined[i].certified;
        piece.iterations += joined[i].iterations;
        piece.ms += joined[i].ms;
    }
    out->printed.continuous = true;
    out->printed.free_printed = free;
}

// The pieces as solved, in the order of the range, into the printed table, where the first
// that failed, in that order, is the one reported; with --target each found its own smallest
// degree, which *degree receives the largest of. With --continuous they are then joined.
piece_runs collect(minimax_engine &engine, run_settings const &settings,
                   std::vector<piece_run> const &runs, solve_observer *stop, int *degree)
{
    piece_runs out;
    int64_t const n = static_cast<int64_t>(runs.size());
    *degree = 0;
    for (int64_t i = 0; i < n; i++) {
        run_result const &r = runs[i].result;
        printed_piece const &piece = runs[i].piece;
        if (!r.ok) {
            out.fault = piece_fault(i, piece, r.message);
            return out;
        }
        out.printed.kind = r.figures.kind;
        int const solved = r.search.present      ? r.search.chosen
                           : settings.degree > 0 ? settings.degree
                                                 : minimax_problem().degree;
        *degree = std::max({*degree, solved, r.coefficients.degree()});
        out.printed.pieces.push(piece);
    }
    if (settings.continuous && n > 1) join_pieces(engine, settings, runs, stop, &out);
    return out;
}

// Every piece at the settings' degree, or with --target each at its own smallest degree.
// The pieces are independent: they run side by side on engines of their own.
piece_runs run_pieces(minimax_engine &engine, run_settings const &settings,
                      zil::array<real> const &ends, solve_observer *observer, int *degree)
{
    stop_only stop(observer);
    int64_t const n = ends.m_count - 1;
    std::vector<piece_run> runs(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; i++) {
        runs[i].piece.lo = ends[i];
        runs[i].piece.hi = ends[i + 1];
    }
    on_engines(engine, n,
               [&](minimax_engine &e, int64_t i) { run_piece(e, settings, &stop, &runs[i]); });
    return collect(engine, settings, runs, &stop, degree);
}

run_result separation_fault(run_settings const &settings, int n)
{
    return run_failed("--pieces %d: %s cannot separate %d pieces in [%s, %s]", n,
                      settings.type.name, n, settings.xmin_text.c_str(),
                      settings.xmax_text.c_str());
}

// The pieces printed, with the run's own description.
run_result printed_result(minimax_engine &engine, run_settings const &settings, piece_runs &runs,
                          int degree, real const &xmin, real const &xmax)
{
    printed_pieces &p = runs.printed;
    p.name = settings.name;
    p.type = settings.type;
    p.target = settings.target;
    p.literals = settings.literals;
    p.form = settings.form;
    p.fma = settings.fma;
    p.f_text = settings.f_text;
    if (settings.weighted) p.g_text = settings.g_text;
    p.xmin_text = settings.xmin_text;
    p.xmax_text = settings.xmax_text;
    p.degree = degree;
    p.base = round_to_type(xmin, settings.type);
    int64_t const cells = p.piece_of.m_count > 0 ? p.piece_of.m_count : p.pieces.m_count;
    p.scale = round_to_type(real(cells) / (xmax - xmin), settings.type);
    p.version = QUORVEL_VERSION;
    p.command = settings.command;
    if (settings.split) p.target_text = settings.target_error_text;
    run_result r = run_passed();
    printed_piece const &worst = p.pieces[worst_piece(p)];
    r.figures.kind = p.kind;
    r.figures.printed = worst.printed;
    r.figures.printed_at = worst.printed_at;
    r.figures.computed = worst.computed;
    // A caller that reads one set of proven figures gets the worst piece's, or those of the
    // first piece no proof bounds.
    certified_pieces const proofs = proofs_of(p);
    if (proofs.present)
        r.certified = p.pieces[proofs.unproven >= 0 ? proofs.unproven : proofs.upper].certified;
    r.code = settings.json ? pieces_json(p) : pieces_code(p);
    p.xmin = xmin;
    p.xmax = xmax;
    if (settings.plot) r.plot = pieces_plot(engine, settings, p);
    r.table = static_cast<printed_pieces &&>(p);
    return r;
}

run_result uniform_pieces(minimax_engine &engine, run_settings const &settings, real const &xmin,
                          real const &xmax, solve_observer *observer)
{
    zil::array<real> const ends = piece_ends(xmin, xmax, settings.pieces, settings.type);
    if (ends.m_count == 0) return separation_fault(settings, settings.pieces);
    int degree = 0;
    piece_runs runs = run_pieces(engine, settings, ends, observer, &degree);
    if (!runs.fault.ok) return runs.fault;
    if (settings.target_error_text.count() > 0) {
        // Each piece found its own degree; the table has one, the worst piece's.
        run_settings at = settings;
        at.target_error_text = zil::String();
        at.degree = degree;
        runs = run_pieces(engine, at, ends, observer, &degree);
        if (!runs.fault.ok) return runs.fault;
    }
    return printed_result(engine, settings, runs, degree, xmin, xmax);
}

// A piece of --split: piece `index` of the 2^level equal pieces of the range, whose ends are
// those of --pieces 2^level, so that a piece split as far as halving everywhere would split
// it is the very piece halving solves.
struct split_leaf
{
    int level = 0;
    int64_t index = 0;
    bool solved = false;
    zil::real parent_printed; // the error as printed of the piece it is half of; 0 for none
    int stalls = 0;           // halvings in a row that left the error as printed as it was
};

// Which piece holds each of the 2^finest cells of the finest level, for the index of pieces
// of unequal widths; empty where all pieces have one width, each cell its own piece.
zil::array<int> cell_pieces(std::vector<split_leaf> const &leaves)
{
    int finest = 0;
    for (split_leaf const &leaf : leaves) finest = std::max(finest, leaf.level);
    zil::array<int> of;
    bool even = true;
    for (size_t i = 0; i < leaves.size(); i++) {
        even = even && leaves[i].level == finest;
        for (int64_t k = 0; k < (int64_t(1) << (finest - leaves[i].level)); k++)
            of.push(static_cast<int>(i));
    }
    return even ? zil::array<int>() : of;
}

// The pieces that miss the target split in two, the others kept as solved, until every piece
// reaches it: never more pieces than halving everywhere, which splits each of them at least as
// far, and fewer where the error is not the same everywhere.
run_result split_pieces(minimax_engine &engine, run_settings const &settings, real const &xmin,
                        real const &xmax, solve_observer *observer)
{
    real target;
    run_result const read = read_target(settings.target_error_text, &target);
    if (!read.ok) return read;
    run_settings at = settings;
    at.target_error_text = zil::String();
    stop_only stop(observer);
    std::vector<split_leaf> leaves(1);
    std::vector<piece_run> runs(1);
    runs[0].piece.lo = xmin;
    runs[0].piece.hi = xmax;
    for (;;) {
        std::vector<int64_t> todo;
        for (size_t i = 0; i < leaves.size(); i++)
            if (!leaves[i].solved) todo.push_back(static_cast<int64_t>(i));
        on_engines(engine, static_cast<int64_t>(todo.size()), [&](minimax_engine &e, int64_t k) {
            run_piece(e, at, &stop, &runs[todo[k]]);
        });
        for (split_leaf &leaf : leaves) leaf.solved = true;
        int degree = 0;
        piece_runs table = collect(engine, at, runs, &stop, &degree);
        if (!table.fault.ok) return table.fault;
        std::vector<split_leaf> next_leaves;
        std::vector<piece_run> next_runs;
        bool missed = false;
        for (size_t i = 0; i < leaves.size(); i++) {
            real const &error = table.printed.pieces[static_cast<int64_t>(i)].printed;
            if (!error.is_marker() && error <= target) {
                next_leaves.push_back(leaves[i]);
                next_runs.push_back(runs[i]);
                continue;
            }
            missed = true;
            // Halving lowers the error of the computed polynomial by about 2^(degree + 1);
            // where that error reaches the target and twice in a row the error as printed
            // stays as it was, the type's rounding holds it above the target, and further
            // halves would only spend the time of tens of thousands of pieces to find as much.
            printed_piece const &piece = table.printed.pieces[static_cast<int64_t>(i)];
            real const &before = leaves[i].parent_printed;
            bool const stalled = piece.computed <= target && !before.is_zero() &&
                                 !error.is_marker() && error * real(2) >= before;
            int const stalls = stalled ? leaves[i].stalls + 1 : 0;
            if (stalls >= 2)
                return run_failed("--split: halving piece [%s, %s] left its error as printed at "
                                  "%s, which the rounding to %s holds above the target %s",
                                  zil::text_of(piece.lo, 8).c_str(),
                                  zil::text_of(piece.hi, 8).c_str(), figure_text(error).c_str(),
                                  settings.type.name, settings.target_error_text.c_str());
            int const level = leaves[i].level + 1;
            int64_t const n = int64_t(1) << level;
            real const middle = end_of(xmin, xmax, 2 * leaves[i].index + 1, n, settings.type);
            if (n > max_pieces || !(middle > runs[i].piece.lo && middle < runs[i].piece.hi))
                return run_failed("--split: %s cannot separate the %lld pieces that would reach "
                                  "the target %s",
                                  settings.type.name, (long long)n,
                                  settings.target_error_text.c_str());
            for (int half = 0; half < 2; half++) {
                next_leaves.push_back({level, 2 * leaves[i].index + half, false, error, stalls});
                piece_run run;
                run.piece.lo = half == 0 ? runs[i].piece.lo : middle;
                run.piece.hi = half == 0 ? middle : runs[i].piece.hi;
                next_runs.push_back(run);
            }
        }
        if (!missed) {
            table.printed.piece_of = cell_pieces(leaves);
            return printed_result(engine, settings, table, degree, xmin, xmax);
        }
        if (next_leaves.size() > size_t(max_pieces))
            return run_failed("--split: %d pieces of degree %d do not reach the target %s",
                              max_pieces, settings.degree, settings.target_error_text.c_str());
        leaves = std::move(next_leaves);
        runs = std::move(next_runs);
    }
}

} // namespace

zil::String shifted_text(zil::String const &text, zil::String const &centre)
{
    zil::String out;
    const char *s = text.c_str();
    for (int i = 0; s[i]; i++) {
        bool const alone =
            s[i] == 'x' && (i == 0 || !identifier_char(s[i - 1])) && !identifier_char(s[i + 1]);
        if (!alone) {
            out += s[i];
            continue;
        }
        zil::String const x = zil::String::format("(x + (%s))", centre.c_str());
        for (const char *c = x.c_str(); *c; c++) out += *c;
    }
    return out;
}

run_result print_pieces_again(minimax_engine &engine, printed_pieces const &table,
                              run_settings const &settings)
{
    run_result r = check_settings(settings);
    if (!r.ok) return r;
    r = refuse(settings);
    if (!r.ok) return r;
    printed_pieces p = table;
    p.name = settings.name;
    p.target = settings.target;
    // Either scheme evaluates the same coefficients: another needs no solve.
    p.form = settings.form;
    p.fma = settings.fma;
    p.command = settings.command;
    if (settings.plot)
        r.plot = pieces_plot(engine, settings, p);
    else
        r.code = settings.json ? pieces_json(p) : pieces_code(p);
    return r;
}

run_result approximate_pieces(minimax_engine &engine, run_settings const &settings,
                              real const &xmin, real const &xmax, solve_observer *observer)
{
    run_result const refused = refuse(settings);
    if (!refused.ok) return refused;
    return settings.split ? split_pieces(engine, settings, xmin, xmax, observer)
                          : uniform_pieces(engine, settings, xmin, xmax, observer);
}
