#ifndef KRONVIK_VERSION_H
#define KRONVIK_VERSION_H

// Version of the Kronvik payload programs, for their version resources.
#define KRONVIK_VERSION_BINARY 2,3,0,0
#define KRONVIK_VERSION_TEXT "2.3.0.0"
#define KRONVIK_PRODUCT_NAME "Kronvik Internet Time Synchronizer for Windows"
#define KRONVIK_COMPANY "Kronvik Project Contributors"

#endif
