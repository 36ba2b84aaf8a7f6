// The limits of the content checks. The table of checks in docs/checks.md
// gives the reason for each: a physical bound, or what the real GFS samples hold with a
// margin. Pressures in hPa, heights in m.
#pragma once

namespace i2m::inspect::limits {

// Level pressures: above the highest surface pressure anywhere.
inline constexpr double kMaxLevelHpa = 1100.0;

inline constexpr double kMinTemperature = 150.0;  // K
inline constexpr double kMaxTemperature = 350.0;
inline constexpr double kMaxWind = 200.0;             // m/s, each component
inline constexpr double kMaxSpecificHumidity = 0.05;  // kg/kg; the minimum is 0

// Geopotential height of level p: the hypsometric height above 1013.25 hPa for
// a column mean temperature from kColumnColdest to kColumnWarmest, widened by
// kSeaLevelSpread for the sea-level pressures of the record range.
inline constexpr double kReferenceHpa = 1013.25;
inline constexpr double kColumnColdest = 180.0;  // K
inline constexpr double kColumnWarmest = 330.0;
inline constexpr double kSeaLevelSpread = 1000.0;  // m

inline constexpr double kMinSeaLevelPressure = 850.0;  // hPa
inline constexpr double kMaxSeaLevelPressure = 1100.0;
inline constexpr double kMinSurfacePressure = 300.0;
inline constexpr double kMaxSurfacePressure = 1100.0;
inline constexpr double kMinTopography = -500.0;  // m
inline constexpr double kMaxTopography = 9000.0;
inline constexpr double kMinSoilTemperature = 170.0;  // K
inline constexpr double kMaxSoilTemperature = 350.0;
// The converter caps soil moisture above 0.6.
inline constexpr double kMaxSoilMoisture = 0.6;

// Layer thickness against the hypsometric thickness of the layer's mean
// virtual temperature: the largest relative difference allowed.
inline constexpr double kThicknessTolerance = 0.15;

// The median over a layer's points of that relative difference: a layer
// consistently off by 2 % fails.
inline constexpr double kMaxThicknessMedian = 0.015;

// The level medians against their neighbours'. The change of temperature with
// height between adjacent levels, K/km: no whole level is cooler aloft than
// the dry adiabat (-9.8 K/km) allows.
inline constexpr double kMinLapse = -10.0;
inline constexpr double kMaxLapse = 8.0;
// The height step above a level per unit of ln p over the step beneath.
inline constexpr double kMinHeightStepRatio = 0.85;
inline constexpr double kMaxHeightStepRatio = 1.15;
// The median wind speed of a level over the geometric mean of its neighbours'.
inline constexpr double kMinWindSpeedRatio = 0.4;
inline constexpr double kMaxWindSpeedRatio = 2.0;

// The wind of a level against the geostrophic wind of its heights, at the
// points at least kMinBalanceLatitude from the equator, kBalanceDepth above
// the ground, where the geostrophic speed is kMinGeostrophicSpeed or more; a
// level with fewer than kMinBalancePoints such points is not judged. The
// median over them of the speed over the geostrophic speed, and of the angle
// between the two winds.
inline constexpr double kMinBalanceLatitude = 20.0;   // degrees
inline constexpr double kBalanceDepth = 150.0;        // hPa
inline constexpr double kMinGeostrophicSpeed = 15.0;  // m/s
inline constexpr int kMinBalancePoints = 20;
inline constexpr double kMinGeostrophicRatio = 0.75;
inline constexpr double kMaxGeostrophicRatio = 1.15;
inline constexpr double kMaxGeostrophicAngle = 20.0;  // degrees

// Specific humidity over its saturation value at the point's T and p.
inline constexpr double kMaxSaturation = 1.05;
// Where it is colder than kMeltingPoint a source may give relative humidity
// over ice, and between kAllIce and kMeltingPoint over a mix of ice and water
// whose share of water grows with the square of the distance from kAllIce, as
// ECMWF does; the converter takes it as relative to water. Water saturation
// then reads as e_w / e_mixed, with the saturation pressures of ECMWF's
// Tetens formulas e = 611.21 Pa exp(a3 (T - 273.16) / (T - a4)).
inline constexpr double kMeltingPoint = 273.16;  // K
inline constexpr double kAllIce = 250.16;        // K
inline constexpr double kTetensWaterA3 = 17.502, kTetensWaterA4 = 32.19;
inline constexpr double kTetensIceA3 = 22.587, kTetensIceA4 = -0.7;

// A level or slot fails when fewer than this share of its points hold a value.
inline constexpr double kMinPresentShare = 0.01;

// Dry air gas constant and standard gravity, as geopotential height uses them.
inline constexpr double kRd = 287.05;      // J/(kg K)
inline constexpr double kG0 = 9.80665;     // m/s2
inline constexpr double kVirtual = 0.608;  // Tv = T (1 + 0.608 q)
// The Earth's mean radius and its rotation rate.
inline constexpr double kEarthRadius = 6371000.0;  // m
inline constexpr double kOmega = 7.292115e-5;      // rad/s

}  // namespace i2m::inspect::limits
