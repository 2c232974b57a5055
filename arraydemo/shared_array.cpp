/*
 * Defines the array that both workers share, holding kInitialValues at start.
 */
#include "shared_array.h"

// The values are spelled out again because std::atomic elements cannot be copied from
// kInitialValues.
SharedArray _iSortedArray{345, 765, 23, 123, 465, 67, 8, 1202, 233, 654};
