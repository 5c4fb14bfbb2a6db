// Domain records for the projection tests: a domain of one projection
// with its centre, size and spacing, everything else unset.
#ifndef ZEM_TEST_DOMAIN_FIXTURE_H
#define ZEM_TEST_DOMAIN_FIXTURE_H

#include "zem.h"

inline Domain make_domain(int proj, float clat, float clon, int nx = 25, int ny = 17, float dx = 1, float dy = 1)
{
    Domain d{};
    DOM_init(&d);
    d.proj = proj;
    d.clat = clat;
    d.clon = clon;
    d.nx = nx;
    d.ny = ny;
    d.dx = dx;
    d.dy = dy;
    return d;
}

#endif
