// The one global scan of a weighted error, shared by the exchange (its final check of each
// converged iteration, in t, on (p - F) W) and the measurement of a polynomial (the
// verification of a solve and the measurement of a printed polynomial, in x, on
// (p - f) / |g|). The caller samples the error on its grid, with the values it knows already;
// the scan merges the points packed around features the grid does not resolve, chooses the
// sampled peaks and lobes to refine by one rule, matches them with the hints of an earlier
// search, and refines them on the workers.
//
// What it decides: which points of the error are its peaks, to the caller's tolerance. What
// it costs: a Brent search per chosen peak (a few evaluations from a good hint, a few dozen
// without), one per dip of |e| between samples of one sign, and one evaluation per lone hint.
// What it needs: samples in ascending order, with the signed error at each.
#pragma once

#include "engine/search.h"
#include "engine/workers.h"

#include "zil/base/array.h"
#include "zil/math/real.h"

#include <functional>

namespace error_scan {

// A sampled weighted error: ascending points, the signed error at each (never the marker), and
// alongside, where the caller's reach needs it, one more value per point (the multiplier, or
// g; empty when not needed).
struct samples
{
    zil::array<zil::real> at, error, side;
};

// Merges packed points (ascending, none on a sample) with their errors into the samples in
// order; `side`, when the samples carry one, gives the packed points' own.
void merge(samples &s, zil::array<zil::real> const &at, zil::array<zil::real> const &error,
           zil::array<zil::real> const *side);

// The sampled peaks a scan refines, the largest first. An error of rounding has a peak at
// nearly every other sample, of which only those within a factor of two of the largest matter,
// and its signs say nothing. Of a resolved error every sampled peak is refined, however low
// its sample (a spike of f about as wide as the spacing shows on its flank samples at a
// fraction of its height; a wave of many peaks of about one height may hide the largest
// between the samples of a lower one), and each run of samples of one sign is a lobe whose
// top sample is refined too, even where a sample of the other sign beside it is larger (the
// flank of a spike). At most peak_limit of the sampled peaks, and as many lobes again.
zil::array<int> chosen_peaks(zil::array<zil::real> const &error, int degree, bool rounding);

struct request
{
    int degree = 1;        // of the polynomial measured: how many peaks it may have
    bool rounding = false; // the error is nothing but rounding
    // The signed weighted error at a point, or the marker where it is not finite; the searches
    // maximise its magnitude.
    std::function<zil::real(zil::real const &)> error;
    // The tolerance of a search on the bracket [lo, hi].
    std::function<zil::real(zil::real const &lo, zil::real const &hi)> tolerance;
    // Points (ascending) near which the peaks are expected; each sampled peak takes the one
    // nearest to it between its neighbours.
    zil::array<zil::real> const *hints = nullptr;
    // How far from its hint the peak by sample i (bracket [lo, hi]) may lie; a reach of half the
    // bracket or more searches all of it.
    std::function<zil::real(int i, zil::real const &lo, zil::real const &hi)> reach;
    // Whether the hints no sampled peak takes are measured where they are (those in
    // [lone_lo, lone_hi]): a feature narrower than the earlier search's tolerance still shows.
    bool lone_hints = false;
    zil::real lone_lo, lone_hi;
    // Where a caller needs only the largest error (a measurement, not a reference to exchange
    // to), peaks and lobes sampled below this are first searched to 2^-12 of their bracket, and
    // again to the full tolerance only where they come to reach it: a resolved lobe far below
    // the largest stays far below it. Zero: every search to the full tolerance.
    zil::real coarse_below;
};

// A refined point of the error.
struct refined
{
    search::point found;    // x and |e| there, or the point where e is not finite
    int sample = -1;        // the sampled peak it was refined from; -1: a lone hint or a lobe
    bool from_hint = false; // searched from hint number `hint`, within `reach` of it
    int hint = -1;
    zil::real hint_error; // the signed error at that hint
    zil::real reach;
    zil::real tolerance; // of the search
    bool coarse = false; // searched only to 2^-12 of its bracket (request::coarse_below)
    // A search for a lobe of the other sign inside a dip of |e|: found.value is the other
    // sign's error, and the lobe is there only where that is above zero.
    bool other_sign = false;
};

// The lone hints, then the chosen peaks in the order chosen_peaks gives them, then the lobes
// found inside dips of |e| between samples of one sign (a resolved error's only: a spike of f
// about as wide as the spacing, seen only on its flank; a smooth error changes sign between
// its peaks and has no such dips). A point where the error is not finite ends the list's
// meaning: the first such entry names the failure.
zil::array<refined> refine(samples const &s, request const &r, worker_pool *pool);

} // namespace error_scan
