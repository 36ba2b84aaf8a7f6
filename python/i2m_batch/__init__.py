"""The batch driver: many analysis times, each converted and checked in a case folder of its own."""
