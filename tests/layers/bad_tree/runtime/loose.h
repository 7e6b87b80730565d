// A runtime header outside the folders of the layer order.
#pragma once
