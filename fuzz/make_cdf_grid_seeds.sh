#!/usr/bin/env bash
# Seeds of the netCDF grid files (grid target) and the upper-air netCDF
# forms (upa_cdf target) beyond the test fixtures: cdo's CF layout, levels
# in Pa and in metres, files cut short, values never written (cdo and
# ncgen):
#     bash fuzz/make_cdf_grid_seeds.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
c="$root/fuzz/corpus"
fx="$root/tests/fixtures/cdf"
gfs=/usr/share/doc/python-grib-doc/examples/gfs.grb
tmp="$(mktemp -d)"
trap 'rm -r "$tmp"' EXIT

# cdo's CF layout: t and gh along time and plev, a small window
cdo -s -f nc selname,t,gh -sellevel,85000,50000 -sellonlatbox,0,10,30,40 "$gfs" "$c/grid/cdf_cdo_cf.nc"

# a foreign file whose level variable is in the units given
level_file() {   # name, units, level value
    cat > "$tmp/l.cdl" <<CDL
netcdf l {
dimensions:
 frtime = UNLIMITED ;
 level = 2 ;
 lat = 2 ;
 lon = 3 ;
variables:
 int frtime(frtime) ;
 float level(level) ;
  level:units = "$2" ;
 float lat(lat) ;
 float lon(lon) ;
 float T(frtime, level, lat, lon) ;
  T:units = "degK" ;
data:
 frtime = 0, 12 ;
 level = $3 ;
 lat = 10, 20 ;
 lon = 0, 5, 10 ;
 T = 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24 ;
}
CDL
    ncgen -o "$c/grid/$1" "$tmp/l.cdl"
}
level_file cdf_level_pa.nc Pa "85000, 50000"
level_file cdf_level_m.nc m "1500, 5500"

# files cut short: inside the data of each layout
head -c 2854 "$fx/gfs_foreign.nc" > "$c/grid/cdf_gfs_cut.nc"
head -c "$(( $(stat -c %s "$fx/own3.nc") - 3 ))" "$fx/own3.nc" > "$c/grid/cdf_own3_cut.nc"

# an upper-air file whose variables have no fill of their own and values
# never written
cat > "$tmp/u.cdl" <<CDL
netcdf u {
dimensions:
 station = UNLIMITED ;
 mant_level = 25 ;
 sigt_level = 200 ;
 sigw_level = 100 ;
 string_len = 11 ;
variables:
 char id(station, string_len) ;
 int idn(station) ;
 float lat(station) ;
 float lon(station) ;
 int num_mant(station) ;
 short num_sigt(station) ;
 float p_man(station, mant_level) ;
 float z_man(station, mant_level) ;
 short t_sigt(station, sigt_level) ;
 byte dir_sigw(station, sigw_level) ;
 :version = "1.1" ;
data:
 id = "ABC", "DEF" ;
 idn = _, 72201 ;
 lat = 40, _ ;
 num_mant = 3, _ ;
 num_sigt = 2, _ ;
 p_man = 1010, 1000, _ ;
 z_man = 111, _, 1457 ;
}
CDL
ncgen -o "$c/upa_cdf/never_written" "$tmp/u.cdl"
